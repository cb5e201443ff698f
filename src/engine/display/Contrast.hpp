#pragma once
// Readable text: the contrast of two colours as people perceive it (relative luminance of
// sRGB), the ratio a text needs by its size, and a text colour darkened in its own hue until
// it reaches that ratio on its backdrop.
#include "engine/display/Display.hpp"

namespace engine::display {

/// Relative luminance of an opaque sRGB colour, 0 (black) to 1 (white).
float luminance(const Color& c);
/// Contrast ratio of two opaque colours, 1 (the same) to 21 (black on white).
float contrastRatio(const Color& a, const Color& b);
/// The ratio a text needs: 3 when it is large (18 units, or 14 units bold), 4.5 otherwise.
float neededContrast(float size, bool bold);
/// `c` drawn with opacity `alpha` over the opaque `backdrop`.
Color over(const Color& c, float alpha, const Color& backdrop);
/// A text darker than its backdrop, with its hue and saturation kept, made darker just enough
/// to reach `ratio` on `backdrop`; `text` itself when it already does or is the lighter of the
/// two (then the backdrop is what must darken), black when no shade of it can.
Color darkenedFor(const Color& text, const Color& backdrop, float ratio);

}  // namespace engine::display
