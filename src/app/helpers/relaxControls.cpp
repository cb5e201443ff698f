/*
 * Plain arithmetic for a player's controls, with no state kept between calls.
 */
#include "app/helpers/relaxControls.hpp"

#include <algorithm>
#include <cmath>

namespace app::relaxControls {

double markerShare(int elapsedSeconds, double durationMs) {
    const double seconds = std::floor(durationMs / 1000);
    // Dropping the part second lets a count of whole seconds reach the end: 90500 ms gives 90, so
    // 45 counted is 0.5.
    if (seconds <= 0) return elapsedSeconds > 0 ? 1 : 0;
    return std::clamp(elapsedSeconds / seconds, 0.0, 1.0);
}

bool previousGoesBack(int elapsedSeconds) {
    return elapsedSeconds <= 2;
}

int previousTrack(int current, int count) {
    return current <= 1 ? count : current - 1;
}

int nextTrack(int current, int count) {
    return current >= count ? 1 : current + 1;
}

float volumeAt(float x, float left, float right) {
    // Without width there is nothing to divide by.
    if (right <= left) return 0;
    return std::clamp((x - left) / (right - left), 0.0f, 1.0f);
}

float fillShare(float volume) {
    return std::max(volume, 0.01f);
}

}  // namespace app::relaxControls
