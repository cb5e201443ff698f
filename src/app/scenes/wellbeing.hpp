#pragma once
// "wellbeing", the mood entry screen: the face strip, the three prompts with their editor,
// Save into the diary, and the how-to tour laid over it. Parameters: `sceneInfoIndex` (always 1)
// and `showHelp` (present: the tour opens at once).
#include <memory>

#include "engine/scene/Scene.hpp"

namespace app::scenes {

std::unique_ptr<engine::scene::Scene> makeWellbeing();

}  // namespace app::scenes
