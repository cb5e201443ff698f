#pragma once
// Going from screen to screen by key, as the buttons, the links and the side menu do. Event
// thread only.
#include <string>

#include "engine/scene/Scene.hpp"

namespace app {

/// "scenes.help_menu" -> "help_menu"; a key without the prefix is returned as it is.
std::string screenKey(const std::string& name);

/// Opens a screen by key (with or without "scenes."), passing `sceneName` (the key without the
/// prefix) and `sceneInfoIndex` besides `extra`. A screen not registered yet opens nothing and
/// logs a line; false then, or when the scene manager refused (a transition runs, or it is
/// the current screen).
bool openScreen(const std::string& key, engine::scene::Effect effect, int sceneInfoIndex = 0,
                engine::scene::Params extra = {}, double time = -1 /* sceneTransSpeed */);

}  // namespace app
