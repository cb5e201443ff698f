#include "engine/display/Fonts.hpp"

#include <SDL_ttf.h>

#include <cmath>
#include <cstdint>
#include <map>

#include "engine/core/Log.hpp"
#include "engine/system/Assets.hpp"

namespace engine::display {
namespace {

// Texts are measured at this many pixels per content unit, so widths keep fractions of a
// unit and match what the renderer draws at any device scale.
constexpr int measureScale = 8;

struct FaceCache {
    std::map<std::pair<std::string, int>, TTF_Font*> faces;
    bool ready = false;
    ~FaceCache() { close(); }
    void close() {
        for (auto& [key, face] : faces)
            if (face) TTF_CloseFont(face);
        faces.clear();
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
    auto key = std::make_pair(font, pixelSize);
    if (auto it = c.faces.find(key); it != c.faces.end()) return it->second;
    std::string path = system::fontPath(font);
    TTF_Font* face = TTF_OpenFont(path.c_str(), pixelSize);
    if (!face)
        core::log("display: cannot open font " + font + " (" + path + "): " + TTF_GetError());
    c.faces[key] = face;
    return face;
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
