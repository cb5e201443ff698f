#pragma once
// Fonts for measuring and drawing text: SDL2_ttf faces opened once per file and pixel size.
#include <string>

struct _TTF_Font;

namespace engine::display {

/// An open face of a font file at a pixel size; owned by the cache; event thread.
_TTF_Font* fontFace(const std::string& font, int pixelSize);

/// Measures a run of UTF-8 text at `size` content units, in content units.
float measureText(const std::string& font, float size, const std::string& text);

struct FontMetrics {
    float lineHeight = 0, ascent = 0;
};
FontMetrics fontMetrics(const std::string& font, float size);

/// Closes every open face (at exit, and between tests that change the asset folder).
void closeFonts();

}  // namespace engine::display
