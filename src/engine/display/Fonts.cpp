#include "engine/display/Fonts.hpp"

#include <SDL_ttf.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <map>
#include <vector>

#include "engine/core/Log.hpp"
#include "engine/display/Files.hpp"

namespace engine::display {
namespace {

// Texts are measured at this many pixels per content unit, so widths keep fractions of a
// unit and match what the renderer draws at any device scale.
constexpr int measureScale = 8;

// One open face per font file, set to the size asked for at each use. Opening a face for
// every size made each one read the font's tables and build its shaping set-up again; a face
// set to a size draws and measures exactly as one opened at that size.
struct FileFace {
    // The file read whole once; the face reads its tables from these bytes, so they outlive it.
    std::vector<char> bytes;
    TTF_Font* face = nullptr;
    int size = 0;
    bool failed = false;
};

struct FaceCache {
    // A font's name to its file, found once.
    std::map<std::string, std::string> paths;
    std::map<std::string, FileFace> files;
    bool ready = false;
    ~FaceCache() { close(); }
    void close() {
        for (auto& [path, file] : files)
            if (file.face) TTF_CloseFont(file.face);
        files.clear();
        paths.clear();
        if (ready) TTF_Quit();
        ready = false;
    }
};

FaceCache& cache() {
    static FaceCache c;
    return c;
}

/// Device pixels per content unit of the frame last drawn; 0 before the first.
float drawnScale = 0;

// Bytes of text measured since the start, for tests and benchmarks of layout cost.
std::uint64_t measured = 0;

float measureAt(const std::string& font, float size, const std::string& text, float scale) {
    measured += text.size();
    if (text.empty()) return 0;
    int pixels = static_cast<int>(std::lround(size * scale));
    if (pixels < 1) return 0;
    TTF_Font* face = fontFace(font, pixels);
    if (!face) return static_cast<float>(text.size()) * size * 0.5f;
    int w = 0, h = 0;
    if (TTF_SizeUTF8(face, text.c_str(), &w, &h) != 0) return 0;
    // The renderer places a line by its rasterised size over its scale.
    return static_cast<float>(w) / scale;
}

}  // namespace

TTF_Font* fontFace(const std::string& font, int pixelSize) {
    auto& c = cache();
    if (!c.ready) {
        if (TTF_Init() != 0) {
            core::log(std::string("display: cannot start the font library: ") + TTF_GetError());
            return nullptr;
        }
        c.ready = true;
    }
    pixelSize = std::max(1, pixelSize);
    auto named = c.paths.find(font);
    if (named == c.paths.end()) named = c.paths.emplace(font, files().fontPath(font)).first;
    const std::string& path = named->second;
    FileFace& file = c.files[path];
    if (file.face) {
        if (file.size == pixelSize) return file.face;
        if (TTF_SetFontSize(file.face, pixelSize) != 0) {
            core::log("display: cannot size font " + font + " (" + path + ") to " +
                      std::to_string(pixelSize) + ": " + TTF_GetError());
            return nullptr;
        }
        file.size = pixelSize;
        return file.face;
    }
    if (file.failed) return nullptr;
    if (std::ifstream in(path, std::ios::binary | std::ios::ate); in) {
        file.bytes.resize(static_cast<size_t>(std::max<std::streamoff>(0, in.tellg())));
        in.seekg(0);
        if (!in.read(file.bytes.data(), static_cast<std::streamsize>(file.bytes.size())))
            file.bytes.clear();
    }
    if (!file.bytes.empty())
        file.face = TTF_OpenFontRW(
            SDL_RWFromConstMem(file.bytes.data(), static_cast<int>(file.bytes.size())), 1,
            pixelSize);
    else
        file.face = TTF_OpenFont(path.c_str(), pixelSize);  // says why it cannot be read
    if (!file.face) {
        core::log("display: cannot open font " + font + " (" + path + "): " + TTF_GetError());
        file.failed = true;
        return nullptr;
    }
    file.size = pixelSize;
    return file.face;
}

float measureText(const std::string& font, float size, const std::string& text) {
    measured += text.size();
    if (text.empty()) return 0;
    TTF_Font* face = fontFace(font, static_cast<int>(std::lround(size * measureScale)));
    if (!face) return static_cast<float>(text.size()) * size * 0.5f;
    int w = 0, h = 0;
    if (TTF_SizeUTF8(face, text.c_str(), &w, &h) != 0) return 0;
    return static_cast<float>(w) / measureScale;
}

void setDrawnScale(float pixelsPerUnit) {
    drawnScale = pixelsPerUnit;
}

float measureDrawn(const std::string& font, float size, const std::string& text) {
    if (drawnScale <= 0) return measureText(font, size, text);
    return measureAt(font, size, text, drawnScale);
}

std::uint64_t measuredBytes() {
    return measured;
}

FontMetrics fontMetrics(const std::string& font, float size) {
    TTF_Font* face = fontFace(font, static_cast<int>(std::lround(size * measureScale)));
    if (!face) return {size * 1.2f, size};
    return {static_cast<float>(TTF_FontLineSkip(face)) / measureScale,
            static_cast<float>(TTF_FontAscent(face)) / measureScale};
}

void closeFonts() {
    cache().close();
}

}  // namespace engine::display
