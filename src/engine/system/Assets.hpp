#pragma once
// Where the app's files are: the asset folder beside the executable (build tree or install
// tree), never the working directory.
#include <optional>
#include <string>

namespace engine::system {

/// Sets the asset folder explicitly (tests, hosts); otherwise it is found from the executable.
void setAssetRoot(std::string dir);
/// The asset folder: <exe dir>/assets, else <exe dir>/../share/brivolen/assets.
const std::string& assetRoot();
/// The full path of a file the app names relative to its resources ("images/menu.png").
std::string assetPath(const std::string& relative);
/// The full path of a font the app names ("HelveticaNeueLTStd-Bd.otf"), through the shipped
/// alias table fonts/aliases.json, falling back to a system font so text is always measurable.
std::string fontPath(const std::string& name);
/// The image file to load for a device scale: "@4x" from 4, "@2x" from 1.5, else the plain
/// file, each only when it exists.
std::string imageVariant(const std::string& relative, float scale);
/// The pixel size of an image file, when it can be read.
std::optional<std::pair<int, int>> imageSize(const std::string& fullPath);

}  // namespace engine::system
