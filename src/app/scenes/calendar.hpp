#pragma once
// "calendar": the phone's month grid of the mood diary with its marks, the day view of a
// selected day, and the reminder editor it hosts.
#include <memory>

#include "engine/scene/Scene.hpp"

namespace app::scenes {

std::unique_ptr<engine::scene::Scene> makeCalendar();

}  // namespace app::scenes
