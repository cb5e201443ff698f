/*
 * Holds one in-memory copy of the person's settings: load() replaces it from the stored texts, and
 * the setters change it first and then write to the store. Reduce motion has a second copy in the
 * engine's tweens, so load() and setReduceMotion() update both together. Text size stays here, and
 * a screen sees a change when it next asks textScale().
 */
#include "app/helpers/accessibility.hpp"

#include <algorithm>

#include "app/helpers/stores.hpp"

namespace app::accessibility {

namespace {

Settings& settings() {
    static Settings s;
    return s;
}

}  // namespace

void load(engine::Engine& engine) {
    Settings s;
    if (auto stored = stores::readAccessibility()) {
        if (auto it = stored->find("reduceMotion"); it != stored->end())
            s.reduceMotion = it->second == "true";
        if (auto it = stored->find("textSize"); it != stored->end()) {
            // A size this build does not offer leaves the text at its own size.
            auto percent = stores::toWholeNumber(it->second);
            if (percent &&
                std::find(textSizes.begin(), textSizes.end(), *percent) != textSizes.end())
                s.textSize = *percent;
        }
    }
    // Replaces the whole record, so a setting absent from the store returns to its default instead
    // of keeping an earlier value.
    settings() = s;
    engine.tweens.motion.reducedByApp = s.reduceMotion;
}

const Settings& current() {
    return settings();
}

// The change stands for this run even when storing it fails; false tells the caller that a later
// start may not find it.
bool setReduceMotion(engine::Engine& engine, bool on) {
    settings().reduceMotion = on;
    engine.tweens.motion.reducedByApp = on;
    return stores::setAccessibility("reduceMotion", on ? "true" : "false");
}

bool setTextSize(int percent) {
    if (std::find(textSizes.begin(), textSizes.end(), percent) == textSizes.end()) return false;
    settings().textSize = percent;
    return stores::setAccessibility("textSize", std::to_string(percent));
}

float textScale() {
    return static_cast<float>(settings().textSize) / 100.0f;
}

}  // namespace app::accessibility
