#pragma once
// Clock texts of elapsed times, shared by `utilities` and the track player.
#include <string>

namespace app::utilities {

/// Whole minutes and seconds as "MM:SS" (cut to five characters): 65.7 -> "01:05".
std::string formatTimeString(double seconds);

}  // namespace app::utilities
