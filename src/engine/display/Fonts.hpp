#pragma once
// Fonts for measuring and drawing text: one SDL2_ttf face per font file, sized at each use.
#include <cstdint>
#include <string>

struct _TTF_Font;

namespace engine::display {

/// The open face of a font file, set to a pixel size; owned by the cache; event thread. The
/// face is shared by every size of its file: it holds `pixelSize` only until the next call.
_TTF_Font* fontFace(const std::string& font, int pixelSize);

/// Measures a run of UTF-8 text at `size` content units, in content units.
float measureText(const std::string& font, float size, const std::string& text);

/// Device pixels per content unit of the frame last drawn; the renderer sets it each frame.
void setDrawnScale(float pixelsPerUnit);
/// Measures a run as the renderer draws it: rasterised at the last drawn frame's scale, where
/// letters take whole pixels and a line can come out a few units wider or narrower than
/// `measureText` says. As `measureText` before the first frame.
float measureDrawn(const std::string& font, float size, const std::string& text);

/// Bytes of text measured so far by `measureText` and `measureDrawn`: what a layout cost, as
/// tests and benchmarks count it; event thread.
std::uint64_t measuredBytes();

struct FontMetrics {
    float lineHeight = 0, ascent = 0;
};
FontMetrics fontMetrics(const std::string& font, float size);

/// Closes every open face (at exit, and between tests that change the asset folder).
void closeFonts();

}  // namespace engine::display
