#include "engine/display/Contrast.hpp"

#include <algorithm>
#include <cmath>

namespace engine::display {
namespace {

float linear(float v) {
    v = std::clamp(v, 0.0f, 1.0f);
    return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f);
}

Color scaled(const Color& c, float k) {
    return {c.r * k, c.g * k, c.b * k, c.a};
}

}  // namespace

float luminance(const Color& c) {
    return 0.2126f * linear(c.r) + 0.7152f * linear(c.g) + 0.0722f * linear(c.b);
}

float contrastRatio(const Color& a, const Color& b) {
    float la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05f) / (std::min(la, lb) + 0.05f);
}

float neededContrast(float size, bool bold) {
    return size >= 18 || (bold && size >= 14) ? 3.0f : 4.5f;
}

Color over(const Color& c, float alpha, const Color& backdrop) {
    alpha = std::clamp(alpha, 0.0f, 1.0f);
    return {c.r * alpha + backdrop.r * (1 - alpha), c.g * alpha + backdrop.g * (1 - alpha),
            c.b * alpha + backdrop.b * (1 - alpha), 1};
}

Color darkenedFor(const Color& text, const Color& backdrop, float ratio) {
    // A small margin over the threshold, so the 8-bit colour on screen still reaches it.
    const float target = ratio + 0.05f;
    if (contrastRatio(text, backdrop) >= target || luminance(text) > luminance(backdrop))
        return text;
    if (contrastRatio(scaled(text, 0), backdrop) < target) return {0, 0, 0, text.a};
    // Scaling the channels together keeps hue and saturation; contrast falls steadily as the
    // scale rises towards the colour itself, so halving finds the lightest shade that passes.
    float lo = 0, hi = 1;
    for (int i = 0; i < 24; ++i) {
        float mid = (lo + hi) / 2;
        if (contrastRatio(scaled(text, mid), backdrop) >= target)
            lo = mid;
        else
            hi = mid;
    }
    return scaled(text, lo);
}

}  // namespace engine::display
