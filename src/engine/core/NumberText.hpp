#pragma once
// Numbers written as the shortest text that reads back as the same value. Any thread.
#include <string>

namespace engine::core {

/// The shortest decimal text that reads back as exactly `value` ("0.5", "0.3", "1e-07").
std::string shortestText(float value);

}  // namespace engine::core
