#pragma once
// The person's accessibility settings: "Reduce motion" and the reading screens' text size,
// kept in appInfo.db3 and read once at start. Event thread only.
#include <array>

#include "engine/Engine.hpp"

namespace app::accessibility {

/// The text sizes the reading screens offer, in percent.
inline constexpr std::array<int, 4> textSizes{100, 130, 160, 200};

struct Settings {
    bool reduceMotion = false;
    int textSize = 100;  ///< one of `textSizes`
};

/// Reads the stored settings (the defaults for any never set or unreadable) and hands reduce
/// motion to the engine, beside what the system asks for.
void load(engine::Engine& engine);
/// The settings as they stand.
const Settings& current();
/// Turns reduce motion on or off, at once and for later starts; false when it was not stored.
bool setReduceMotion(engine::Engine& engine, bool on);
/// Sets the reading screens' text size (one of `textSizes`; any other is refused); false when it
/// was not stored.
bool setTextSize(int percent);

/// What the reading screens multiply their type by: 1 at 100 %, 2 at 200 %.
float textScale();
/// A reading screen's type size `size` at the chosen text size.
inline float reading(float size) {
    return size * textScale();
}

}  // namespace app::accessibility
