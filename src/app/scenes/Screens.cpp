/*
 * Holds the one table that pairs each screen's key with the function that makes it. registerAll()
 * hands the whole table to the scene manager, and find() searches the same table by name, so a
 * screen added there is known to both.
 */
#include "app/scenes/Screens.hpp"

namespace app::scenes {

// The table is built on the first call and lasts until the program ends, so the reference stays
// valid.
const std::vector<Screen>& all() {
    // One line per screen; a screen missing here leaves its tiles and menu items inert.
    static const std::vector<Screen> table = {
        {splashKey, makeSplash},
        {homeKey, makeHome},
        {aboutKey, makeAbout},
        {loadingKey, makeLoading},
        {calendarKey, makeCalendar},
        {calendaripadKey, makeCalendarIpad},
        {wellbeingKey, makeWellbeing},
        {crisisKey, makeCrisis},
        {crisiscardKey, makeCrisisCard},
        {safetyPlanKey, makeSafetyPlan},
        {moodTrendsKey, makeMoodTrends},
        {wellbeingMusicKey, makeWellbeingMusic},
        {helpMenuKey, makeHelpMenu},
        {helpSelfHelpKey, makeSelfHelp},
        {helpBodyKey, makeBody},
        {helpBodyAreaKey, makeBodyArea},
        {helpStepsKey, makeSteps},
        {ferrowdaleKey, makeFerrowdale},
        {findoutmoreKey, makeFindoutmore},
        {registerKey, makeRegister},
        {feedbackKey, makeFeedback},
        {gameMenuKey, makeGameMenu},
        {gameKey, makeGame},
        {gameScoreKey, makeGameScore},
        {privacyKey, makePrivacy},
        {lockKey, makeLock},
        {accessibilityKey, makeAccessibility},
    };
    return table;
}

std::optional<ScreenKey> find(std::string_view name) {
    constexpr std::string_view prefix = "scenes.";
    // The prefix is optional and is removed once at most. substr shortens itself for a name
    // briefer than the prefix, so such a name simply fails the comparison.
    if (name.substr(0, prefix.size()) == prefix) name.remove_prefix(prefix.size());
    for (const Screen& s : all())
        if (s.key.name == name) return s.key;
    // The match is exact, including case; an unknown name is reported as nullopt.
    return std::nullopt;
}

void registerAll(engine::scene::Manager& scenes) {
    for (const Screen& s : all()) scenes.registerScene(s.key.str(), s.make);
}

}  // namespace app::scenes
