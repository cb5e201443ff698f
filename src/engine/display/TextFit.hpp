#pragma once
// Shortening a one-line text to a width with dots, for labels and previews that must stay on
// one line.
#include <functional>
#include <string>

namespace engine::display {

/// `text` itself when `measure` says it is no wider than `maxWidth`; otherwise its longest
/// beginning that is, with trailing spaces taken off and "..." added. Cuts fall between whole
/// UTF-8 code points, so the result is always valid text.
std::string shortenToWidth(const std::string& text, float maxWidth,
                           const std::function<float(const std::string&)>& measure);

}  // namespace engine::display
