#pragma once
// Going from screen to screen by key, as the buttons, the links and the side menu do. Event
// thread only.
#include <string>
#include <string_view>

#include "app/scenes/Screens.hpp"
#include "engine/scene/Scene.hpp"

namespace app {

/// "scenes.help_menu" -> "help_menu"; a key without the prefix is returned as it is.
std::string screenKey(const std::string& name);

/// Opens a screen, passing `sceneName` (its key) and `sceneInfoIndex` besides `extra`. A
/// screen not registered yet opens nothing and logs a line; false then, or when the scene
/// manager refused (a transition runs, or it is the current screen).
bool openScreen(engine::Engine& engine, ScreenKey key, engine::scene::Effect effect,
                int sceneInfoIndex = 0, engine::scene::Params extra = {},
                double time = -1 /* sceneTransSpeed */);
/// The calendar of this device: the tablet's nine months or the phone's one.
ScreenKey calendarScreen();
/// As `openScreen`, for a screen named by content (with or without "scenes."); a name that
/// is no screen of this build opens nothing and logs a line.
bool openNamedScreen(engine::Engine& engine, std::string_view name, engine::scene::Effect effect,
                     int sceneInfoIndex = 0, engine::scene::Params extra = {}, double time = -1);

}  // namespace app
