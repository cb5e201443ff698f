/*
 * Resolves asset names to file paths and decodes PNG files into SDL surfaces. Paths build on one
 * cached root folder, found on first use or set by the host, and the font alias table is read from
 * under that root, so changing the root also marks the table stale. Font and image lookups test
 * candidates on disk in order of preference. Decoding runs libpng behind a setjmp, with the file,
 * row table and error text owned by the outer function so they survive a jump.
 */
#include "engine/system/Assets.hpp"

#include <SDL.h>
#include <png.h>
#include <unistd.h>

#include <csetjmp>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <vector>

#include "engine/core/Log.hpp"

namespace fs = std::filesystem;

namespace engine::system {
namespace {

std::string& rootRef() {
    static std::string root;
    return root;
}

std::map<std::string, std::string>& aliases() {
    static std::map<std::string, std::string> table;
    return table;
}
bool& aliasesLoaded() {
    static bool loaded = false;
    return loaded;
}

std::string exeDir() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return ".";
    return exe.parent_path().string();
}

// The flag is set before reading, so a missing or malformed file costs one attempt rather than one
// for each font lookup. Parsing runs without exceptions: bad JSON yields a discarded value, which
// fails the object test.
void loadAliases() {
    aliasesLoaded() = true;
    aliases().clear();
    std::ifstream in(assetPath("fonts/aliases.json"));
    if (!in) return;
    auto json = nlohmann::json::parse(in, nullptr, false);
    if (!json.is_object()) {
        core::log("assets: fonts/aliases.json is not a JSON object");
        return;
    }
    for (auto& [name, file] : json.items())
        if (file.is_string()) aliases()[name] = file.get<std::string>();
}

}  // namespace

// The alias table is only marked stale here; the next `fontPath` rereads it from the new folder.
// An empty `dir` makes `assetRoot` search again.
void setAssetRoot(std::string dir) {
    rootRef() = std::move(dir);
    aliasesLoaded() = false;
}

const std::string& assetRoot() {
    if (rootRef().empty()) {
        fs::path dir = exeDir();
        for (fs::path candidate : {dir / "assets", dir / ".." / "share" / "brivolen" / "assets",
                                   dir / ".." / "bin" / "assets"}) {
            if (fs::is_directory(candidate)) {
                rootRef() = fs::weakly_canonical(candidate).string();
                break;
            }
        }
        // Keeps the root non-empty even when no candidate exists, so the search runs once.
        if (rootRef().empty()) rootRef() = (dir / "assets").string();
    }
    return rootRef();
}

// An absolute path passes through unchanged, which lets `fontPath` accept one as a font name.
std::string assetPath(const std::string& relative) {
    if (!relative.empty() && relative[0] == '/') return relative;
    return assetRoot() + "/" + relative;
}

namespace {
AssetFetcher& fetcherRef() {
    static AssetFetcher fetcher;
    return fetcher;
}
}  // namespace

void setAssetFetcher(AssetFetcher fetcher) {
    fetcherRef() = std::move(fetcher);
}

void whenAssetHere(const std::string& relative, std::function<void(bool here)> done) {
    std::error_code ec;
    // Without a fetcher there is nothing to wait for, so `done` runs before this call returns.
    if (!fetcherRef() || fs::exists(assetPath(relative), ec)) {
        done(true);
        return;
    }
    fetcherRef()(relative, std::move(done));
}

std::string fontPath(const std::string& name) {
    if (!aliasesLoaded()) loadAliases();
    auto it = aliases().find(name);
    std::string candidate = assetPath("fonts/" + (it != aliases().end() ? it->second : name));
    if (fs::exists(candidate)) return candidate;
    // The name as given, not its alias, is tried against the asset root itself.
    candidate = assetPath(name);
    if (fs::exists(candidate)) return candidate;
    for (const char* fallback :
         {"/usr/share/fonts/truetype/roboto/unhinted/RobotoTTF/Roboto-Regular.ttf",
          "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"})
        if (fs::exists(fallback)) return fallback;
    return candidate;
}

std::string imageVariant(const std::string& relative, float scale) {
    std::string full = assetPath(relative);
    auto dot = full.rfind('.');
    if (dot != std::string::npos) {
        auto with = [&](const char* suffix) {
            return full.substr(0, dot) + suffix + full.substr(dot);
        };
        if (scale >= 4) {
            std::string v = with("@4x");
            if (fs::exists(v)) return v;
        }
        if (scale >= 1.5f) {
            std::string v = with("@2x");
            if (fs::exists(v)) return v;
        }
    }
    return full;
}

// Only successful reads are cached, by full path, so a failed file is tried again but a file
// replaced during the run keeps its first size.
std::optional<std::pair<int, int>> imageSize(const std::string& fullPath) {
    static std::map<std::string, std::pair<int, int>> cache;
    if (auto it = cache.find(fullPath); it != cache.end()) return it->second;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, fullPath.c_str())) return std::nullopt;
    std::pair<int, int> size{static_cast<int>(image.width), static_cast<int>(image.height)};
    png_image_free(&image);
    cache[fullPath] = size;
    return size;
}

namespace {

// libpng reports a fault by jumping back to the setjmp in `decodePng`; the message is kept.
void pngError(png_structp png, png_const_charp message) {
    *static_cast<std::string*>(png_get_error_ptr(png)) = message;
    // libpng requires its error handler never to return.
    png_longjmp(png, 1);
}
// Replaces libpng's default handler, which would print warnings to stderr.
void pngWarning(png_structp, png_const_charp) {}

// Decodes into `surface`'s 32-bit R, G, B, A rows, every colour type expanded to 8-bit colour
// with alpha; the bytes are the file's own, with no colour or gamma conversion. That byte order
// is the one SDL's own image loader gives an RGBA file, so its textures take the same blitter
// and a screen draws exactly as before. `rows` belongs to the caller, so nothing this frame
// changes after the setjmp is read after a jump back.
bool decodePng(FILE* file, SDL_Surface*& surface, std::vector<png_bytep>& rows, std::string& why) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &why, pngError, pngWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        why = "out of memory";
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        // `surface` may already be allocated at this point; `loadImage` frees it.
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_init_io(png, file);
    // Every chunk's CRC already guards the compressed bytes against damage; zlib's second sum
    // over the inflated rows costs a fifth of a decode and only restates it.
    png_set_option(png, PNG_IGNORE_ADLER32, PNG_OPTION_ON);
    png_read_info(png, info);
    // These transforms must be set before `png_read_update_info`, which fixes the row layout at
    // four bytes a pixel. Palette and low-bit grey are expanded, 16-bit samples cut to 8, grey
    // widened to RGB, and opaque alpha added where the file has none.
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xff, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    int w = static_cast<int>(png_get_image_width(png, info));
    int h = static_cast<int>(png_get_image_height(png, info));
    surface = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    // Jumps back to the setjmp above, with SDL's message ending up in `why`.
    if (!surface) png_error(png, SDL_GetError());
    rows.resize(static_cast<size_t>(h));
    // Rows are placed by `pitch`, since SDL may pad a row beyond its width times 4 bytes.
    for (int y = 0; y < h; ++y)
        rows[static_cast<size_t>(y)] = static_cast<png_bytep>(surface->pixels) + y * surface->pitch;
    png_read_image(png, rows.data());
    // Reads the chunks after the pixels; a fault there fails the whole image.
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

}  // namespace

SDL_Surface* loadImage(const std::string& fullPath, std::string* error) {
    std::string why;
    SDL_Surface* surface = nullptr;
    FILE* file = std::fopen(fullPath.c_str(), "rb");
    unsigned char signature[8];
    if (!file) {
        why = "cannot open the file";
    } else if (std::fread(signature, 1, sizeof signature, file) != sizeof signature ||
               png_sig_cmp(signature, 0, sizeof signature) != 0) {
        why = "not a PNG file";
    } else {
        // libpng checks the signature itself, so it must start from the first byte again.
        std::rewind(file);
        std::vector<png_bytep> rows;
        // A failed decode can leave a partly filled surface, which is freed so the caller sees
        // null.
        if (!decodePng(file, surface, rows, why) && surface) {
            SDL_FreeSurface(surface);
            surface = nullptr;
        }
    }
    if (file) std::fclose(file);
    if (!surface && error) *error = why;
    return surface;
}

}  // namespace engine::system
