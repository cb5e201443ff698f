#pragma once
// What a host hands the app when it starts it.
#include <ctime>
#include <functional>
#include <map>
#include <string>

#include "engine/Engine.hpp"

namespace engine::host {

/// Settings given on the command line (`--set KEY=VALUE`).
using Settings = std::map<std::string, std::string>;

/// The app's start-up, called once the platform is ready, on the event thread.
using AppStart = std::function<void(Engine&, const Settings&)>;

/// Parses "YYYY-MM-DD HH:MM[:SS]" as local time; false when malformed.
bool parseLocalTime(const std::string& text, std::time_t& out);

/// The device sizes the options take: pixels on each side, and safe-area insets in points.
inline constexpr int minPixels = 100, maxPixels = 8192, maxInset = 500;
/// Parses the options both hosts share into `device` (`--device`, `--model`, `--hardware`,
/// `--pixels`, `--insets`, `--preview`); returns an error text, empty when fine.
std::string applyProfileOption(const std::string& option, const std::string& value,
                               system::DeviceProfile& device);

}  // namespace engine::host
