#pragma once
// The app's screens, one factory per screen key; start-up registers each with the scene
// manager under its key ("home", "help_menu", "help.body", ...).
#include <memory>

#include "engine/scene/Scene.hpp"

namespace app::scenes {

std::unique_ptr<engine::scene::Scene> makeSplash();
std::unique_ptr<engine::scene::Scene> makeHome();
std::unique_ptr<engine::scene::Scene> makeAbout();
/// The helplines, dialled on phones after a prompt, and the way on to the crisis card.
std::unique_ptr<engine::scene::Scene> makeCrisis();
/// The crisis card's four pages, turned by swiping.
std::unique_ptr<engine::scene::Scene> makeCrisisCard();
/// The tablet calendar: nine months, their day views and the reminder editor.
std::unique_ptr<engine::scene::Scene> makeCalendarIpad();
/// The hub of a help topic and its three help screens; `sceneInfoIndex` is the topic.
std::unique_ptr<engine::scene::Scene> makeHelpMenu();
std::unique_ptr<engine::scene::Scene> makeSelfHelp();
std::unique_ptr<engine::scene::Scene> makeBody();
/// Also takes `bodyArea`, the area's 1-based place in the topic's body list.
std::unique_ptr<engine::scene::Scene> makeBodyArea();
std::unique_ptr<engine::scene::Scene> makeSteps();
/// The snake game: its menu, the game itself and the high scores.
std::unique_ptr<engine::scene::Scene> makeGameMenu();
std::unique_ptr<engine::scene::Scene> makeGame();
std::unique_ptr<engine::scene::Scene> makeGameScore();
/// The re-entry trampoline: opens the screen named in `sceneName` ("scenes.help_menu").
std::unique_ptr<engine::scene::Scene> makeLoading();
/// "moodTrends": the mood diary over 4 weeks, 12 months or all time, and its export.
std::unique_ptr<engine::scene::Scene> makeMoodTrends();
/// "wellbeingMusic", the Relax screen.
std::unique_ptr<engine::scene::Scene> makeWellbeingMusic();
/// The trust's hub, its website, and its membership and feedback forms.
std::unique_ptr<engine::scene::Scene> makeFerrowdale();
std::unique_ptr<engine::scene::Scene> makeFindoutmore();
std::unique_ptr<engine::scene::Scene> makeRegister();
std::unique_ptr<engine::scene::Scene> makeFeedback();

/// Registers every screen of this build.
void registerAll(engine::scene::Manager& scenes);

}  // namespace app::scenes
