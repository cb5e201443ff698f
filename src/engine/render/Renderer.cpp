#include "engine/render/Renderer.hpp"

#include <SDL.h>
#include <SDL_ttf.h>
#include <png.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/Engine.hpp"
#include "engine/core/Log.hpp"
#include "engine/display/Fonts.hpp"
#include "engine/system/Assets.hpp"

namespace engine::render {
namespace {

using display::Affine;
using display::Color;

Uint8 byte(float v) {
    return static_cast<Uint8>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255));
}

SDL_Color toSdl(const Color& c, float alpha) {
    return {byte(c.r), byte(c.g), byte(c.b), byte(c.a * alpha)};
}

/// The four corners of a local box, transformed to pixels: top left, top right, bottom right,
/// bottom left.
void corners(const Affine& m, float x0, float y0, float x1, float y1, float (&out)[8]) {
    auto p = m.apply(x0, y0);
    out[0] = p[0], out[1] = p[1];
    p = m.apply(x1, y0);
    out[2] = p[0], out[3] = p[1];
    p = m.apply(x1, y1);
    out[4] = p[0], out[5] = p[1];
    p = m.apply(x0, y1);
    out[6] = p[0], out[7] = p[1];
}

/// True when the quad is an upright rectangle with its first corner at the top left, so it can
/// be drawn as a plain rectangle with edges on whole pixels.
bool upright(const float (&px)[8]) {
    constexpr float eps = 1e-3f;
    return std::fabs(px[1] - px[3]) < eps && std::fabs(px[5] - px[7]) < eps &&
           std::fabs(px[0] - px[6]) < eps && std::fabs(px[2] - px[4]) < eps && px[2] > px[0] &&
           px[5] > px[1];
}

/// Device pixels per local unit along the transform (its uniform part).
float pixelScale(const Affine& m) {
    return std::sqrt(std::fabs(m.a * m.d - m.b * m.c));
}

}  // namespace

struct Renderer::TextEntry {
    SDL_Texture* texture = nullptr;
    int w = 0, h = 0;
    double lastUsed = 0;
};

// A letterbox thinner than a pixel or two is not drawn: what reaches the content's edge reaches
// the target's, so a full-width bar or cover leaves no stray column of background beside it and
// no divider line sticks out past it.
void Renderer::Edges::snapPoint(float& x, float& y) const {
    constexpr float eps = 0.01f;
    if (absorbX) x = x <= x0 + eps ? std::min(x, 0.0f) : x >= x1 - eps ? std::max(x, width) : x;
    if (absorbY) y = y <= y0 + eps ? std::min(y, 0.0f) : y >= y1 - eps ? std::max(y, height) : y;
}

struct Renderer::Frame {
    double now = 0;
    float viewScale = 1;
    bool clipped = false;
    SDL_Rect clip{};
};

system::DisplayConfig fitTo(const system::DisplayConfig& device, int width, int height) {
    system::DisplayConfig v = device;
    float k = std::min(static_cast<float>(width) / static_cast<float>(device.pixelWidth),
                       static_cast<float>(height) / static_cast<float>(device.pixelHeight));
    v.scale = device.scale * k;
    v.offsetX = (static_cast<float>(width) - device.contentWidth * v.scale) / 2;
    v.offsetY = (static_cast<float>(height) - device.contentHeight * v.scale) / 2;
    v.pixelWidth = width;
    v.pixelHeight = height;
    return v;
}

namespace {

struct Digest {
    std::uint64_t h = 1469598103934665603ull;
    void bytes(const void* p, std::size_t n) {
        auto* c = static_cast<const unsigned char*>(p);
        for (std::size_t i = 0; i < n; ++i) h = (h ^ c[i]) * 1099511628211ull;
    }
    template <class T>
    void add(const T& v) {
        bytes(&v, sizeof v);
    }
    void add(const Color& c) { add(c.r), add(c.g), add(c.b), add(c.a); }
};

void digestTree(const display::Object& o, Digest& d) {
    d.add(&o);
    d.add(o.isVisible);
    if (!o.isVisible) return;
    d.add(o.x), d.add(o.y), d.add(o.anchorX), d.add(o.anchorY), d.add(o.xScale), d.add(o.yScale);
    d.add(o.rotation), d.add(o.alpha), d.add(o.strokeWidth);
    d.add(o.fill), d.add(o.stroke);
    switch (o.kind()) {
        case display::Kind::group:
        case display::Kind::container: {
            auto& g = static_cast<const display::Group&>(o);
            if (o.kind() == display::Kind::container) d.add(o.width()), d.add(o.height());
            d.add(g.numChildren());
            for (auto& child : g.children()) digestTree(*child, d);
            break;
        }
        case display::Kind::line:
            for (auto& p : static_cast<const display::Line&>(o).points) d.add(p);
            break;
        case display::Kind::text: {
            // A text's content, font and size change only through setters that re-lay it out
            // and mark the frame dirty; its lines' address and count stand for them here.
            auto& t = static_cast<const display::Text&>(o);
            d.add(t.lines().data()), d.add(t.lines().size()), d.add(t.size()), d.add(t.align());
            d.add(t.width());
            break;
        }
        default:
            d.add(o.width()), d.add(o.height());
            break;
    }
}

}  // namespace

std::uint64_t frameSignature(const display::Stage& stage, const display::Group* overlay) {
    Digest d;
    d.add(stage.background);
    digestTree(stage, d);
    if (overlay) digestTree(*overlay, d);
    return d.h;
}

Renderer::Renderer(SDL_Renderer* target) : sdl_(target) {}

Renderer::~Renderer() {
    clearCaches();
}

void Renderer::clearCaches() {
    for (auto& [file, tex] : images_)
        if (tex) SDL_DestroyTexture(tex);
    images_.clear();
    variants_.clear();
    for (auto& [key, entry] : texts_)
        if (entry->texture) SDL_DestroyTexture(entry->texture);
    texts_.clear();
    for (auto& [key, entry] : sized_)
        if (entry->texture) SDL_DestroyTexture(entry->texture);
    sized_.clear();
    sizesAsked_.clear();
    stats_.textTextures = 0;
}

void Renderer::draw(Engine& engine) {
    draw(engine.stage, &engine.overlay, engine.display, engine.now());
}

void Renderer::draw(const display::Stage& stage, const display::Group* overlay,
                    const system::DisplayConfig& view, double nowMs, const display::Group* above) {
    Frame f;
    f.now = nowMs;
    f.viewScale = view.scale;
    // The letterbox on whole pixels, so the content's edges fall on pixel edges wherever the
    // margin allows.
    const float offX = std::round(view.offsetX), offY = std::round(view.offsetY);
    edges_ = {offX,
              offY,
              offX + view.contentWidth * view.scale,
              offY + view.contentHeight * view.scale,
              static_cast<float>(view.pixelWidth),
              static_cast<float>(view.pixelHeight)};
    edges_.absorbX = static_cast<float>(view.pixelWidth) - view.contentWidth * view.scale < 2;
    edges_.absorbY = static_cast<float>(view.pixelHeight) - view.contentHeight * view.scale < 2;
    display::setDrawnScale(view.scale);
    SDL_RenderSetClipRect(sdl_, nullptr);
    SDL_SetRenderDrawBlendMode(sdl_, SDL_BLENDMODE_NONE);
    SDL_Color bg = toSdl(stage.background, 1);
    SDL_SetRenderDrawColor(sdl_, bg.r, bg.g, bg.b, bg.a);
    SDL_RenderClear(sdl_);
    SDL_SetRenderDrawBlendMode(sdl_, SDL_BLENDMODE_BLEND);

    Affine device{view.scale, 0, 0, view.scale, offX, offY};
    // The stage and the overlay are roots: their own placement applies to what they hold.
    if (stage.isVisible && stage.alpha > 0)
        drawChildren(stage, device * stage.localTransform(), stage.alpha, f);
    if (overlay && overlay->isVisible && overlay->alpha > 0)
        drawChildren(*overlay, device * overlay->localTransform(), overlay->alpha, f);
    if (above && above->isVisible && above->alpha > 0)
        drawChildren(*above, device * above->localTransform(), above->alpha, f);
    SDL_RenderSetClipRect(sdl_, nullptr);
    evictTexts(nowMs);
}

void Renderer::drawChildren(const display::Group& g, const Affine& m, float alpha, Frame& f) {
    for (auto& child : g.children()) drawObject(*child, m, alpha, f);
}

void Renderer::drawObject(const display::Object& o, const Affine& parent, float parentAlpha,
                          Frame& f) {
    if (!o.isVisible || o.alpha <= 0) return;
    Affine m = parent * o.localTransform();
    float alpha = parentAlpha * o.alpha;
    switch (o.kind()) {
        case display::Kind::group:
            drawChildren(static_cast<const display::Group&>(o), m, alpha, f);
            break;
        case display::Kind::container: {
            // A rotated container clips to its upright bounds on screen.
            auto box = o.localBox();
            float px[8];
            corners(m, box.xMin, box.yMin, box.xMax, box.yMax, px);
            float x0 = std::min({px[0], px[2], px[4], px[6]}),
                  x1 = std::max({px[0], px[2], px[4], px[6]});
            float y0 = std::min({px[1], px[3], px[5], px[7]}),
                  y1 = std::max({px[1], px[3], px[5], px[7]});
            int ix0 = static_cast<int>(std::lround(x0)), iy0 = static_cast<int>(std::lround(y0));
            int ix1 = static_cast<int>(std::lround(x1)), iy1 = static_cast<int>(std::lround(y1));
            if (f.clipped) {
                ix0 = std::max(ix0, f.clip.x);
                iy0 = std::max(iy0, f.clip.y);
                ix1 = std::min(ix1, f.clip.x + f.clip.w);
                iy1 = std::min(iy1, f.clip.y + f.clip.h);
            }
            if (ix1 <= ix0 || iy1 <= iy0) break;
            Frame inner = f;
            inner.clipped = true;
            inner.clip = {ix0, iy0, ix1 - ix0, iy1 - iy0};
            SDL_RenderSetClipRect(sdl_, &inner.clip);
            drawChildren(static_cast<const display::Group&>(o), m, alpha, inner);
            if (f.clipped)
                SDL_RenderSetClipRect(sdl_, &f.clip);
            else
                SDL_RenderSetClipRect(sdl_, nullptr);
            break;
        }
        case display::Kind::rect:
            drawRect(o, m, alpha);
            break;
        case display::Kind::line:
            drawLine(static_cast<const display::Line&>(o), m, alpha);
            break;
        case display::Kind::image:
            drawImage(static_cast<const display::Image&>(o), m, alpha, f);
            break;
        case display::Kind::text:
            drawText(static_cast<const display::Text&>(o), m, alpha, f);
            break;
    }
}

SDL_FRect Renderer::snapped(const float (&px)[8]) const {
    float x0 = px[0], y0 = px[1], x1 = px[4], y1 = px[5];
    edges_.snapPoint(x0, y0);
    edges_.snapPoint(x1, y1);
    // Edges rounded to whole pixels, so neighbouring rectangles tile without gaps or seams.
    x0 = std::round(x0), y0 = std::round(y0), x1 = std::round(x1), y1 = std::round(y1);
    return {x0, y0, x1 - x0, y1 - y0};
}

void Renderer::fillQuad(const float (&px)[8], const Color& color, float alpha) {
    SDL_Color c = toSdl(color, alpha);
    if (c.a == 0) return;
    if (upright(px)) {
        SDL_FRect r = snapped(px);
        if (r.w <= 0 || r.h <= 0) return;
        // An opaque fill replaces what is beneath: no blending, the software renderer's
        // fastest path for the large backgrounds most screens have.
        SDL_SetRenderDrawBlendMode(sdl_, c.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
        SDL_SetRenderDrawColor(sdl_, c.r, c.g, c.b, c.a);
        SDL_RenderFillRectF(sdl_, &r);
        SDL_SetRenderDrawBlendMode(sdl_, SDL_BLENDMODE_BLEND);
        return;
    }
    SDL_Vertex v[4];
    for (int i = 0; i < 4; ++i) v[i] = {{px[2 * i], px[2 * i + 1]}, c, {0, 0}};
    static const int indices[6] = {0, 1, 2, 0, 2, 3};
    SDL_RenderGeometry(sdl_, nullptr, v, 4, indices, 6);
}

void Renderer::drawQuad(SDL_Texture* tex, const float (&px)[8], const Color& tint, float alpha,
                        int exactW, int exactH) {
    SDL_Color c = toSdl(tint, alpha);
    if (c.a == 0) return;
    if (upright(px)) {
        SDL_FRect r = snapped(px);
        if (exactW > 0) {
            r.w = static_cast<float>(exactW);
            r.h = static_cast<float>(exactH);
        }
        if (r.w <= 0 || r.h <= 0) return;
        SDL_SetTextureColorMod(tex, c.r, c.g, c.b);
        SDL_SetTextureAlphaMod(tex, c.a);
        SDL_RenderCopyF(sdl_, tex, nullptr, &r);
        return;
    }
    // Mirrored or turned but still a rectangle: copied with its flip and angle, which filters
    // like an upright copy does, so a mirrored arrow has the same smooth edges as its twin.
    float ux = px[2] - px[0], uy = px[3] - px[1];  // along the top edge
    float vx = px[6] - px[0], vy = px[7] - px[1];  // down the left edge
    float w = std::hypot(ux, uy), h = std::hypot(vx, vy);
    if (w > 0 && h > 0 && std::fabs(ux * vx + uy * vy) < 1e-3f * w * h) {
        bool mirrored = ux * vy - uy * vx < 0;
        // Mirrored across the vertical axis of the picture: flip it, then turn what remains.
        float angle = std::atan2(mirrored ? -uy : uy, mirrored ? -ux : ux) * 180 / 3.14159265f;
        float cx = (px[0] + px[4]) / 2, cy = (px[1] + px[5]) / 2;
        SDL_FRect r{cx - w / 2, cy - h / 2, w, h};
        SDL_SetTextureColorMod(tex, c.r, c.g, c.b);
        SDL_SetTextureAlphaMod(tex, c.a);
        SDL_RenderCopyExF(sdl_, tex, nullptr, &r, angle, nullptr,
                          mirrored ? SDL_FLIP_HORIZONTAL : SDL_FLIP_NONE);
        return;
    }
    // Skewed: two textured triangles, the tint carried by the vertices.
    SDL_SetTextureColorMod(tex, 255, 255, 255);
    SDL_SetTextureAlphaMod(tex, 255);
    static const SDL_FPoint uv[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    SDL_Vertex v[4];
    for (int i = 0; i < 4; ++i) v[i] = {{px[2 * i], px[2 * i + 1]}, c, uv[i]};
    static const int indices[6] = {0, 1, 2, 0, 2, 3};
    SDL_RenderGeometry(sdl_, tex, v, 4, indices, 6);
}

void Renderer::drawRect(const display::Object& o, const Affine& m, float alpha) {
    auto b = o.localBox();
    float px[8];
    if (o.fill.a > 0) {
        corners(m, b.xMin, b.yMin, b.xMax, b.yMax, px);
        fillQuad(px, o.fill, alpha);
    }
    float sw = o.strokeWidth;
    if (sw <= 0 || o.stroke.a <= 0) return;
    // The stroke straddles the edge: half inside the box, half outside.
    float h = sw / 2;
    float ox0 = b.xMin - h, oy0 = b.yMin - h, ox1 = b.xMax + h, oy1 = b.yMax + h;
    float ix0 = b.xMin + h, iy0 = b.yMin + h, ix1 = b.xMax - h, iy1 = b.yMax - h;
    if (ix1 <= ix0 || iy1 <= iy0) {
        corners(m, ox0, oy0, ox1, oy1, px);
        fillQuad(px, o.stroke, alpha);
        return;
    }
    const float bands[4][4] = {
        {ox0, oy0, ox1, iy0}, {ox0, iy1, ox1, oy1}, {ox0, iy0, ix0, iy1}, {ix1, iy0, ox1, iy1}};
    for (auto& band : bands) {
        corners(m, band[0], band[1], band[2], band[3], px);
        fillQuad(px, o.stroke, alpha);
    }
}

void Renderer::drawLine(const display::Line& l, const Affine& m, float alpha) {
    if (l.points.size() < 2 || l.strokeWidth <= 0) return;
    SDL_Color c = toSdl(l.stroke, alpha);
    if (c.a == 0) return;
    // Never thinner than one device pixel, so a hairline stays visible in a small window.
    float k = pixelScale(m);
    float half = std::max(l.strokeWidth, k > 0 ? 1.0f / k : 0.0f) / 2;
    std::vector<SDL_Vertex> verts;
    std::vector<int> idx;
    auto vertex = [&](float x, float y) {
        auto p = m.apply(x, y);
        edges_.snapPoint(p[0], p[1]);
        verts.push_back({{p[0], p[1]}, c, {0, 0}});
        return static_cast<int>(verts.size()) - 1;
    };
    float prevNx = 0, prevNy = 0;
    bool havePrev = false;
    for (size_t i = 0; i + 1 < l.points.size(); ++i) {
        auto [x0, y0] = l.points[i];
        auto [x1, y1] = l.points[i + 1];
        float dx = x1 - x0, dy = y1 - y0, len = std::hypot(dx, dy);
        if (len <= 0) continue;
        float nx = -dy / len * half, ny = dx / len * half;
        int a = vertex(x0 + nx, y0 + ny), b = vertex(x1 + nx, y1 + ny);
        int cc = vertex(x1 - nx, y1 - ny), d = vertex(x0 - nx, y0 - ny);
        idx.insert(idx.end(), {a, b, cc, a, cc, d});
        if (havePrev) {
            // A bevel fills the notch between two segments on either side of the joint.
            int centre = vertex(x0, y0);
            int p1 = vertex(x0 + prevNx, y0 + prevNy), p2 = vertex(x0 - prevNx, y0 - prevNy);
            idx.insert(idx.end(), {centre, p1, a, centre, p2, d});
        }
        prevNx = nx, prevNy = ny;
        havePrev = true;
    }
    if (!idx.empty())
        SDL_RenderGeometry(sdl_, nullptr, verts.data(), static_cast<int>(verts.size()), idx.data(),
                           static_cast<int>(idx.size()));
}

SDL_Texture* Renderer::imageTexture(const std::string& path, float scale) {
    int step = scale >= 4 ? 4 : scale >= 1.5f ? 2 : 1;
    auto key = std::make_pair(path, step);
    auto v = variants_.find(key);
    if (v == variants_.end())
        v = variants_.emplace(key, system::imageVariant(path, static_cast<float>(step))).first;
    const std::string& file = v->second;
    if (auto it = images_.find(file); it != images_.end()) return it->second;
    SDL_Texture* tex = nullptr;
    std::string why;
    SDL_Surface* surface = system::loadImage(file, &why);
    if (!surface) {
        ++stats_.missingImages;
        core::log("render: cannot load image " + path + " (" + file + "): " + why);
    } else {
        tex = SDL_CreateTextureFromSurface(sdl_, surface);
        SDL_FreeSurface(surface);
        if (!tex) {
            ++stats_.missingImages;
            core::log("render: cannot make a texture of " + path + ": " + SDL_GetError());
        } else {
            ++stats_.imageLoads;
            SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
            SDL_SetTextureScaleMode(tex, SDL_ScaleModeLinear);
        }
    }
    images_[file] = tex;
    return tex;
}

namespace {

/// Half the size, each pixel the mean of the four it replaces, weighted by their opacity so a
/// transparent neighbour darkens no edge.
SDL_Surface* halved(SDL_Surface* src) {
    int w = std::max(1, src->w / 2), h = std::max(1, src->h / 2);
    SDL_Surface* out = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!out) return nullptr;
    SDL_LockSurface(src);
    SDL_LockSurface(out);
    auto at = [src](int x, int y) {
        x = std::min(x, src->w - 1), y = std::min(y, src->h - 1);
        return reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(src->pixels) +
                                               y * src->pitch)[x];
    };
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(out->pixels) + y * out->pitch);
        for (int x = 0; x < w; ++x) {
            Uint32 a = 0, r = 0, g = 0, bl = 0;
            for (Uint32 p : {at(2 * x, 2 * y), at(2 * x + 1, 2 * y), at(2 * x, 2 * y + 1),
                             at(2 * x + 1, 2 * y + 1)}) {
                Uint32 pa = p >> 24;
                a += pa;
                r += ((p >> 16) & 0xff) * pa;
                g += ((p >> 8) & 0xff) * pa;
                bl += (p & 0xff) * pa;
            }
            Uint32 v = 0;
            if (a > 0) v = ((a / 4) << 24) | ((r / a) << 16) | ((g / a) << 8) | (bl / a);
            row[x] = v;
        }
    }
    SDL_UnlockSurface(out);
    SDL_UnlockSurface(src);
    return out;
}

}  // namespace

SDL_Texture* Renderer::reducedTexture(const std::string& path, float scale, int level) {
    int step = scale >= 4 ? 4 : scale >= 1.5f ? 2 : 1;
    const std::string& file = variants_[{path, step}];
    std::string key = file + "#" + std::to_string(level);
    if (auto it = images_.find(key); it != images_.end()) return it->second;
    SDL_Texture* tex = nullptr;
    if (SDL_Surface* loaded = system::loadImage(file)) {
        SDL_Surface* s = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
        SDL_FreeSurface(loaded);
        for (int i = 0; s && i < level; ++i) {
            SDL_Surface* next = halved(s);
            SDL_FreeSurface(s);
            s = next;
        }
        if (s) {
            tex = SDL_CreateTextureFromSurface(sdl_, s);
            SDL_FreeSurface(s);
        }
    }
    if (tex) {
        SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(tex, SDL_ScaleModeLinear);
        ++stats_.imageLoads;
    }
    images_[key] = tex;
    return tex;
}

SDL_Texture* Renderer::sizedTexture(const std::string& path, float scale, int level, int w, int h,
                                    SDL_Color ink, double nowMs) {
    int step = scale >= 4 ? 4 : scale >= 1.5f ? 2 : 1;
    const std::string& file = variants_[{path, step}];
    std::string key = "\x1e" + file + "#" + std::to_string(level) + "@" + std::to_string(w) + "x" +
                      std::to_string(h) + "#" + std::to_string(ink.r) + "," +
                      std::to_string(ink.g) + "," + std::to_string(ink.b);
    if (auto it = sized_.find(key); it != sized_.end()) {
        it->second->lastUsed = nowMs;
        return it->second->texture;
    }
    auto asked = sizesAsked_.find(key);
    if (asked == sizesAsked_.end() || asked->second == nowMs) {
        sizesAsked_[key] = nowMs;
        return nullptr;
    }
    sizesAsked_.erase(asked);
    // The same steps a scaled, tinted copy takes in SDL's software renderer, done once: the
    // picture (halved `level` times) stretched with linear filtering, then each colour
    // multiplied by the tint as SDL's blitter multiplies it.
    auto entry = std::make_unique<TextEntry>();
    entry->lastUsed = nowMs;
    SDL_Surface* s = nullptr;
    if (SDL_Surface* loaded = system::loadImage(file)) {
        s = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
        SDL_FreeSurface(loaded);
    }
    for (int i = 0; s && i < level; ++i) {
        SDL_Surface* next = halved(s);
        SDL_FreeSurface(s);
        s = next;
    }
    SDL_Surface* sized =
        s ? SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888) : nullptr;
    if (sized && SDL_SoftStretchLinear(s, nullptr, sized, nullptr) == 0) {
        if (ink.r != 255 || ink.g != 255 || ink.b != 255) {
            SDL_LockSurface(sized);
            for (int y = 0; y < h; ++y) {
                auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(sized->pixels) +
                                                      y * sized->pitch);
                for (int x = 0; x < w; ++x) {
                    Uint32 p = row[x];
                    Uint32 r = ((p >> 16) & 0xff) * ink.r / 255,
                           g = ((p >> 8) & 0xff) * ink.g / 255, b = (p & 0xff) * ink.b / 255;
                    row[x] = (p & 0xff000000u) | (r << 16) | (g << 8) | b;
                }
            }
            SDL_UnlockSurface(sized);
        }
        entry->texture = SDL_CreateTextureFromSurface(sdl_, sized);
        entry->w = w;
        entry->h = h;
        if (entry->texture) {
            SDL_SetTextureBlendMode(entry->texture, SDL_BLENDMODE_BLEND);
            SDL_SetTextureScaleMode(entry->texture, SDL_ScaleModeLinear);
        }
    }
    if (sized) SDL_FreeSurface(sized);
    if (s) SDL_FreeSurface(s);
    SDL_Texture* tex = entry->texture;
    sized_.emplace(std::move(key), std::move(entry));
    return tex;
}

void Renderer::drawImage(const display::Image& img, const Affine& m, float alpha, Frame& f) {
    auto b = img.localBox();
    if (b.width() == 0 || b.height() == 0) return;
    SDL_Texture* tex = imageTexture(img.path(), f.viewScale);
    if (!tex) return;
    // A picture drawn at under half its file's size comes from a halved copy: a filtered
    // copy reads only a few of the pixels it covers, so its edges would step.
    int texW = 0, texH = 0;
    SDL_QueryTexture(tex, nullptr, nullptr, &texW, &texH);
    float k = pixelScale(m);
    float wantW = std::fabs(b.width()) * k, wantH = std::fabs(b.height()) * k;
    int level = 0;
    while (level < 6 && static_cast<float>(texW >> (level + 1)) >= wantW &&
           static_cast<float>(texH >> (level + 1)) >= wantH)
        ++level;
    if (level > 0)
        if (SDL_Texture* reduced = reducedTexture(img.path(), f.viewScale, level)) tex = reduced;
    float px[8];
    corners(m, b.xMin, b.yMin, b.xMax, b.yMax, px);
    // An upright picture drawn at a size other than its texture's is copied from one kept at
    // that size and tint: the frame is then a plain copy, which SDL blits several times faster
    // than a scaled and tinted one.
    if (upright(px)) {
        SDL_FRect r = snapped(px);
        const int w = static_cast<int>(r.w), h = static_cast<int>(r.h);
        int levelW = texW >> level, levelH = texH >> level;
        const SDL_Color ink = toSdl(img.fill, 1);
        const bool plain =
            w == levelW && h == levelH && ink.r == 255 && ink.g == 255 && ink.b == 255;
        if (w > 0 && h > 0 && !plain && static_cast<float>(w) == r.w &&
            static_cast<float>(h) == r.h)
            if (SDL_Texture* sized =
                    sizedTexture(img.path(), f.viewScale, level, w, h, ink, f.now)) {
                drawQuad(sized, px, {1, 1, 1, img.fill.a}, alpha, w, h);
                return;
            }
    }
    drawQuad(tex, px, img.fill, alpha);
}

void Renderer::drawText(const display::Text& t, const Affine& m, float alpha, Frame& f) {
    if (t.fill.a * alpha <= 0) return;
    // Rasterised at the size it has on screen, so it is as sharp as the device allows.
    float k = pixelScale(m);
    int pixelSize = static_cast<int>(std::lround(t.size() * k));
    if (pixelSize < 1) return;
    TTF_Font* face = nullptr;
    auto b = t.localBox();
    float boxW = t.width();
    bool straight = std::fabs(m.b) < 1e-4f && std::fabs(m.c) < 1e-4f && m.a > 0 && m.d > 0;
    const auto& lines = t.lines();
    // Rasterised in the text's own colour rather than white and tinted at draw time: an
    // untinted copy takes SDL's fast blitter, about four times quicker in the software
    // renderer, and a text seldom changes colour. Only the opacity is applied when drawn.
    const SDL_Color ink = toSdl(t.fill, 1);
    const Color untinted{1, 1, 1, t.fill.a};
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string& text = lines[i].text;
        if (text.empty()) continue;
        std::string key = t.font();
        key += '\x1f';
        key += std::to_string(pixelSize);
        key += '\x1f';
        key += static_cast<char>(ink.r);
        key += static_cast<char>(ink.g);
        key += static_cast<char>(ink.b);
        key += text;
        auto it = texts_.find(key);
        if (it == texts_.end()) {
            if (!face) face = display::fontFace(t.font(), pixelSize);
            if (!face) return;
            auto entry = std::make_unique<TextEntry>();
            SDL_Surface* s = TTF_RenderUTF8_Blended(face, text.c_str(), {ink.r, ink.g, ink.b, 255});
            if (s) {
                entry->texture = SDL_CreateTextureFromSurface(sdl_, s);
                entry->w = s->w;
                entry->h = s->h;
                SDL_FreeSurface(s);
                if (entry->texture) {
                    SDL_SetTextureBlendMode(entry->texture, SDL_BLENDMODE_BLEND);
                    SDL_SetTextureScaleMode(entry->texture, SDL_ScaleModeLinear);
                }
            }
            ++stats_.textRenders;
            it = texts_.emplace(std::move(key), std::move(entry)).first;
            stats_.textTextures = texts_.size();
        }
        TextEntry& e = *it->second;
        e.lastUsed = f.now;
        if (!e.texture) continue;
        float lw = static_cast<float>(e.w) / k, lh = static_cast<float>(e.h) / k;
        float x0 = b.xMin;
        if (t.align() == display::Align::center)
            x0 += (boxW - lw) / 2;
        else if (t.align() == display::Align::right)
            x0 += boxW - lw;
        float y0 = b.yMin + static_cast<float>(i) * t.lineHeight();
        float px[8];
        corners(m, x0, y0, x0 + lw, y0 + lh, px);
        if (straight)
            drawQuad(e.texture, px, untinted, alpha, e.w, e.h);
        else
            drawQuad(e.texture, px, untinted, alpha);
    }
}

void Renderer::evictTexts(double nowMs) {
    if (nowMs < lastEvictMs_) lastEvictMs_ = nowMs;
    if (nowMs - lastEvictMs_ < 1000) return;
    lastEvictMs_ = nowMs;
    for (auto it = texts_.begin(); it != texts_.end();) {
        double idle = nowMs - it->second->lastUsed;
        if (idle > textKeepMs || idle < 0) {
            if (it->second->texture) SDL_DestroyTexture(it->second->texture);
            it = texts_.erase(it);
        } else {
            ++it;
        }
    }
    stats_.textTextures = texts_.size();
    for (auto it = sized_.begin(); it != sized_.end();) {
        double idle = nowMs - it->second->lastUsed;
        if (idle > textKeepMs || idle < 0) {
            if (it->second->texture) SDL_DestroyTexture(it->second->texture);
            it = sized_.erase(it);
        } else {
            ++it;
        }
    }
    std::erase_if(sizesAsked_, [nowMs](const auto& asked) { return nowMs - asked.second > 1000; });
}

Offscreen::Offscreen(int width, int height) {
    surface_ = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!surface_) {
        core::log(std::string("render: cannot make an offscreen surface: ") + SDL_GetError());
        return;
    }
    sdl_ = SDL_CreateSoftwareRenderer(surface_);
    if (!sdl_) {
        core::log(std::string("render: cannot make a software renderer: ") + SDL_GetError());
        return;
    }
    renderer_ = std::make_unique<Renderer>(sdl_);
}

Offscreen::~Offscreen() {
    renderer_.reset();
    if (sdl_) SDL_DestroyRenderer(sdl_);
    if (surface_) SDL_FreeSurface(surface_);
}

int Offscreen::width() const {
    return surface_ ? surface_->w : 0;
}
int Offscreen::height() const {
    return surface_ ? surface_->h : 0;
}

void Offscreen::draw(Engine& engine, const display::Group* above) {
    if (!renderer_) return;
    renderer_->draw(engine.stage, &engine.overlay, fitTo(engine.display, width(), height()),
                    engine.now(), above);
    SDL_RenderFlush(sdl_);
}

std::uint32_t Offscreen::pixel(int x, int y) const {
    if (!surface_ || x < 0 || y < 0 || x >= surface_->w || y >= surface_->h) return 0;
    SDL_LockSurface(surface_);
    auto* row = static_cast<const std::uint8_t*>(surface_->pixels) + y * surface_->pitch;
    std::uint32_t value = reinterpret_cast<const std::uint32_t*>(row)[x];
    SDL_UnlockSurface(surface_);
    Uint8 r, g, b, a;
    SDL_GetRGBA(value, surface_->format, &r, &g, &b, &a);
    return (std::uint32_t{r} << 24) | (std::uint32_t{g} << 16) | (std::uint32_t{b} << 8) | a;
}

namespace {

// libpng reports a failure by jumping back to the setjmp, so this frame holds nothing that a
// jump would leave undone: the caller owns the file, the pixels and the row list.
bool writePng(FILE* file, int width, int height, png_bytep* rows) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    png_set_compression_level(png, 1);
    // One cheap filter rather than trying every filter on every row.
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_write_image(png, rows);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

bool Offscreen::savePng(const std::string& path) const {
    if (!surface_) return false;
    // Written with libpng at the quickest compression level: a screen of flat colours packs
    // nearly as small, in a fraction of the time the default level takes.
    auto fail = [&path](const std::string& why) {
        core::log("render: cannot write " + path + ": " + why);
        return false;
    };
    std::unique_ptr<SDL_Surface, void (*)(SDL_Surface*)> rgba(
        SDL_ConvertSurfaceFormat(surface_, SDL_PIXELFORMAT_RGBA32, 0), SDL_FreeSurface);
    if (!rgba) return fail(SDL_GetError());
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "wb"), std::fclose);
    if (!file) return fail(std::strerror(errno));
    std::vector<png_bytep> rows(static_cast<size_t>(rgba->h));
    for (int y = 0; y < rgba->h; ++y)
        rows[static_cast<size_t>(y)] = static_cast<png_bytep>(rgba->pixels) + y * rgba->pitch;
    if (!writePng(file.get(), rgba->w, rgba->h, rows.data())) return fail("libpng failed");
    if (std::fflush(file.get()) != 0) return fail(std::strerror(errno));
    return true;
}

std::function<bool(const std::string&)> shotWriter(Engine& engine,
                                                   std::function<const display::Group*()> above) {
    auto target = std::make_shared<std::unique_ptr<Offscreen>>();
    return [&engine, target, above = std::move(above)](const std::string& path) {
        int w = engine.display.pixelWidth, h = engine.display.pixelHeight;
        auto& off = *target;
        if (!off || off->width() != w || off->height() != h)
            off = std::make_unique<Offscreen>(w, h);
        if (!off->isValid()) return false;
        off->draw(engine, above ? above() : nullptr);
        return path.empty() || off->savePng(path);
    };
}

}  // namespace engine::render
