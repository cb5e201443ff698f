#pragma once
// The app's screens: each screen's key beside its factory, and the table that start-up
// registers with the scene manager and that every walk over the screens reads.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/Scene.hpp"

namespace app {

/// A screen's key as the scene manager knows it ("home", "help.body"). Only the constants
/// below are keys, so a screen named wrong does not build.
struct ScreenKey {
    std::string_view name;
    std::string str() const { return std::string(name); }
    friend bool operator==(ScreenKey, ScreenKey) = default;
};

}  // namespace app

namespace app::scenes {

using Factory = std::unique_ptr<engine::scene::Scene> (*)();

/// The turning cogs and the name; opens home.
inline constexpr ScreenKey splashKey{"splash"};
std::unique_ptr<engine::scene::Scene> makeSplash();
inline constexpr ScreenKey homeKey{"home"};
std::unique_ptr<engine::scene::Scene> makeHome();
inline constexpr ScreenKey aboutKey{"about"};
std::unique_ptr<engine::scene::Scene> makeAbout();
/// The re-entry trampoline: opens the screen named in `sceneName` ("scenes.help_menu").
inline constexpr ScreenKey loadingKey{"loading"};
std::unique_ptr<engine::scene::Scene> makeLoading();
/// The phone's month grid of the mood diary, its day view and the reminder editor.
inline constexpr ScreenKey calendarKey{"calendar"};
std::unique_ptr<engine::scene::Scene> makeCalendar();
/// The tablet calendar: nine months, their day views and the reminder editor.
inline constexpr ScreenKey calendaripadKey{"calendaripad"};
std::unique_ptr<engine::scene::Scene> makeCalendarIpad();
/// The mood entry screen: the face strip, the three prompts, Save and the how-to tour.
/// Parameters: `sceneInfoIndex` (always 1) and `showHelp` (present: the tour opens at once).
inline constexpr ScreenKey wellbeingKey{"wellbeing"};
std::unique_ptr<engine::scene::Scene> makeWellbeing();
/// The helplines, dialled on phones after a prompt, and the way on to the crisis card.
inline constexpr ScreenKey crisisKey{"crisis"};
std::unique_ptr<engine::scene::Scene> makeCrisis();
/// The crisis card's four pages, turned by swiping.
inline constexpr ScreenKey crisiscardKey{"crisiscard"};
std::unique_ptr<engine::scene::Scene> makeCrisisCard();
/// The person's own safety plan: its introduction, its seven sections and their editor.
inline constexpr ScreenKey safetyPlanKey{"safetyPlan"};
std::unique_ptr<engine::scene::Scene> makeSafetyPlan();
/// The mood diary over 4 weeks, 12 months or all time, and its export.
inline constexpr ScreenKey moodTrendsKey{"moodTrends"};
std::unique_ptr<engine::scene::Scene> makeMoodTrends();
/// The Relax screen.
inline constexpr ScreenKey wellbeingMusicKey{"wellbeingMusic"};
std::unique_ptr<engine::scene::Scene> makeWellbeingMusic();
/// The hub of a help topic and its three help screens; `sceneInfoIndex` is the topic.
inline constexpr ScreenKey helpMenuKey{"help_menu"};
std::unique_ptr<engine::scene::Scene> makeHelpMenu();
inline constexpr ScreenKey helpSelfHelpKey{"help.selfHelp"};
std::unique_ptr<engine::scene::Scene> makeSelfHelp();
inline constexpr ScreenKey helpBodyKey{"help.body"};
std::unique_ptr<engine::scene::Scene> makeBody();
/// Also takes `bodyArea`, the area's 1-based place in the topic's body list.
inline constexpr ScreenKey helpBodyAreaKey{"help.bodyArea"};
std::unique_ptr<engine::scene::Scene> makeBodyArea();
inline constexpr ScreenKey helpStepsKey{"help.steps"};
std::unique_ptr<engine::scene::Scene> makeSteps();
/// The trust's hub, its website, and its membership and feedback forms.
inline constexpr ScreenKey ferrowdaleKey{"ferrowdale"};
std::unique_ptr<engine::scene::Scene> makeFerrowdale();
inline constexpr ScreenKey findoutmoreKey{"findoutmore"};
std::unique_ptr<engine::scene::Scene> makeFindoutmore();
inline constexpr ScreenKey registerKey{"register"};
std::unique_ptr<engine::scene::Scene> makeRegister();
inline constexpr ScreenKey feedbackKey{"feedback"};
std::unique_ptr<engine::scene::Scene> makeFeedback();
/// The person's settings for less motion and larger reading text.
inline constexpr ScreenKey accessibilityKey{"accessibility"};
std::unique_ptr<engine::scene::Scene> makeAccessibility();
/// The snake game: its menu, the game itself and the high scores.
inline constexpr ScreenKey gameMenuKey{"gameMenu"};
std::unique_ptr<engine::scene::Scene> makeGameMenu();
inline constexpr ScreenKey gameKey{"game"};
std::unique_ptr<engine::scene::Scene> makeGame();
inline constexpr ScreenKey gameScoreKey{"gameScore"};
std::unique_ptr<engine::scene::Scene> makeGameScore();

/// The passcode lock: turned on, changed and removed, the time away before it locks, and
/// whether reminders show their text while locked.
inline constexpr ScreenKey privacyKey{"privacy"};
std::unique_ptr<engine::scene::Scene> makePrivacy();
/// The lock screen's digit pad, which covers the app until the passcode is typed.
inline constexpr ScreenKey lockKey{"lock"};
std::unique_ptr<engine::scene::Scene> makeLock();

/// One screen of the table.
struct Screen {
    ScreenKey key;
    Factory make;
};
/// Every screen of this build, in the order start-up registers them.
const std::vector<Screen>& all();
/// The key of a screen named by content or a parameter ("help_menu" or "scenes.help_menu");
/// nothing when no screen of the table has that name.
std::optional<ScreenKey> find(std::string_view name);

/// Registers every screen of the table.
void registerAll(engine::scene::Manager& scenes);

}  // namespace app::scenes
