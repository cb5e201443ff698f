#pragma once
// Where the app's files are: the asset folder beside the executable (build tree or install
// tree), never the working directory.
#include <functional>
#include <optional>
#include <string>

struct SDL_Surface;

namespace engine::system {

/// Sets the asset folder explicitly (tests, hosts); otherwise it is found from the executable.
void setAssetRoot(std::string dir);
/// The asset folder: <exe dir>/assets, else <exe dir>/../share/brivolen/assets.
const std::string& assetRoot();
/// The full path of a file the app names relative to its resources ("images/menu.png").
std::string assetPath(const std::string& relative);
/// Brings an asset the host keeps apart from the others onto the device (the web build fetches
/// the relaxation tracks on their first play), then runs DONE with whether the file is there.
/// An asset already there, or a host that keeps none apart, runs DONE at once; event thread.
void whenAssetHere(const std::string& relative, std::function<void(bool here)> done);
/// Set by a host that keeps assets apart: brings RELATIVE onto the device, then calls DONE on
/// the event thread (never inside this call).
using AssetFetcher =
    std::function<void(const std::string& relative, std::function<void(bool here)> done)>;
void setAssetFetcher(AssetFetcher fetcher);

/// The full path of a font the app names ("HelveticaNeueLTStd-Bd.otf"), through the shipped
/// alias table fonts/aliases.json, falling back to a system font so text is always measurable.
std::string fontPath(const std::string& name);
/// The image file to load for a device scale: "@4x" from 4, "@2x" from 1.5, else the plain
/// file, each only when it exists.
std::string imageVariant(const std::string& relative, float scale);
/// The pixel size of an image file, when it can be read; only its header is read.
std::optional<std::pair<int, int>> imageSize(const std::string& fullPath);
/// An image file (the app's images are PNG) decoded into a new 32-bit surface with straight
/// alpha, owned by the caller; null when it cannot be read, with the reason in `error`.
/// Decoded with libpng, which the font rasteriser loads anyway, so no image library of its own
/// is mapped at start.
SDL_Surface* loadImage(const std::string& fullPath, std::string* error = nullptr);

}  // namespace engine::system
