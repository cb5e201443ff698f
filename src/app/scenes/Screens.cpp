#include "app/scenes/Screens.hpp"

#include "app/scenes/calendar.hpp"
#include "app/scenes/wellbeing.hpp"

namespace app::scenes {

void registerAll(engine::scene::Manager& scenes) {
    // One line per screen key; a key that is missing here leaves its tiles and menu items inert.
    scenes.registerScene("splash", makeSplash);
    scenes.registerScene("home", makeHome);
    scenes.registerScene("about", makeAbout);
    scenes.registerScene("loading", makeLoading);
    scenes.registerScene("calendar", makeCalendar);
    scenes.registerScene("calendaripad", makeCalendarIpad);
    scenes.registerScene("wellbeing", makeWellbeing);
    scenes.registerScene("crisis", makeCrisis);
    scenes.registerScene("crisiscard", makeCrisisCard);
    scenes.registerScene("moodTrends", makeMoodTrends);
    scenes.registerScene("wellbeingMusic", makeWellbeingMusic);
    scenes.registerScene("help_menu", makeHelpMenu);
    scenes.registerScene("help.selfHelp", makeSelfHelp);
    scenes.registerScene("help.body", makeBody);
    scenes.registerScene("help.bodyArea", makeBodyArea);
    scenes.registerScene("help.steps", makeSteps);
    scenes.registerScene("ferrowdale", makeFerrowdale);
    scenes.registerScene("findoutmore", makeFindoutmore);
    scenes.registerScene("register", makeRegister);
    scenes.registerScene("feedback", makeFeedback);
    scenes.registerScene("gameMenu", makeGameMenu);
    scenes.registerScene("game", makeGame);
    scenes.registerScene("gameScore", makeGameScore);
}

}  // namespace app::scenes
