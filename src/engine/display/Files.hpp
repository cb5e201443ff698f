#pragma once
// Where the display finds the files the app names. The display list knows nothing of where
// assets live: whoever starts the engine hands it these lookups once. Event thread only.
#include <functional>
#include <optional>
#include <string>
#include <utility>

namespace engine::display {

struct Files {
    /// The pixel size of an image the app names ("images/menu.png"); nothing when unreadable.
    std::function<std::optional<std::pair<int, int>>(const std::string& path)> imageSize;
    /// The font file of a font the app names ("HelveticaNeueLTStd-Bd.otf").
    std::function<std::string(const std::string& font)> fontPath;
};

/// Hands the display its lookups; the engine does so when it is made.
void setFiles(Files files);
/// The lookups handed in; before that, images have no size and a font's name is its file.
const Files& files();

}  // namespace engine::display
