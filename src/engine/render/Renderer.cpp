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
#include "engine/render/DrawList.hpp"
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
    DrawList* out = nullptr;
    /// Listing everything the frame shows, nothing left out, every picture at its kept size.
    bool whole = false;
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

std::array<float, 2> WindowMapping::toContent(float x, float y) const {
    float px = x * static_cast<float>(view.pixelWidth) / static_cast<float>(windowWidth);
    float py = y * static_cast<float>(view.pixelHeight) / static_cast<float>(windowHeight);
    return {(px - view.offsetX) / view.scale, (py - view.offsetY) / view.scale};
}

std::array<float, 2> WindowMapping::toWindow(float x, float y) const {
    return {(x * view.scale + view.offsetX) * static_cast<float>(windowWidth) /
                static_cast<float>(view.pixelWidth),
            (y * view.scale + view.offsetY) * static_cast<float>(windowHeight) /
                static_cast<float>(view.pixelHeight)};
}

WindowMapping windowMapping(SDL_Window* window, SDL_Renderer* renderer,
                            const system::DisplayConfig& device) {
    int ww = 1, wh = 1, ow = 1, oh = 1;
    SDL_GetWindowSize(window, &ww, &wh);
    SDL_GetRendererOutputSize(renderer, &ow, &oh);
    return {fitTo(device, ow, oh), ww, wh};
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

Renderer::Renderer(SDL_Renderer* target)
    : sdl_(target), list_(std::make_unique<DrawList>()), layerOps_(std::make_unique<DrawList>()) {
    // Only a software renderer blends pixel by pixel on the processor; a graphics card blends
    // a shade for nothing, and may lose a target texture's pixels when its device is reset.
    SDL_RendererInfo info;
    keepsLayers_ = SDL_GetRendererInfo(sdl_, &info) == 0 &&
                   (info.flags & SDL_RENDERER_SOFTWARE) != 0 &&
                   (info.flags & SDL_RENDERER_TARGETTEXTURE) != 0;
}

Renderer::~Renderer() {
    clearCaches();
    if (layer_) SDL_DestroyTexture(layer_);
}

void Renderer::clearCaches() {
    dropLayer();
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
    visible_.clear();
    stats_.textTextures = 0;
}

void Renderer::draw(Engine& engine) {
    draw(engine.stage, &engine.overlay, engine.display, engine.now());
}

void Renderer::draw(const display::Stage& stage, const display::Group* overlay,
                    const system::DisplayConfig& view, double nowMs, const display::Group* above) {
    Frame f;
    f.now = nowMs;
    f.out = list_.get();
    list_->clear();
    walk(stage, overlay, view, above, f);
    leaveOutUnseen(*list_);
    playFrame(*list_);
    evictTexts(nowMs);
}

void Renderer::record(const display::Stage& stage, const display::Group* overlay,
                      const system::DisplayConfig& view, double nowMs, DrawList& out,
                      const display::Group* above) {
    Frame f;
    f.now = nowMs;
    f.out = &out;
    f.whole = true;
    out.clear();
    walk(stage, overlay, view, above, f);
}

void Renderer::walk(const display::Stage& stage, const display::Group* overlay,
                    const system::DisplayConfig& view, const display::Group* above, Frame& f) {
    f.viewScale = view.scale;
    f.out->width = view.pixelWidth;
    f.out->height = view.pixelHeight;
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
    DrawOp clear;
    clear.kind = DrawOp::Kind::clear;
    clear.color = toSdl(stage.background, 1);
    emit(f, clear);

    Affine device{view.scale, 0, 0, view.scale, offX, offY};
    // The stage and the overlay are roots: their own placement applies to what they hold.
    if (stage.isVisible && stage.alpha > 0)
        drawChildren(stage, device * stage.localTransform(), stage.alpha, f);
    if (overlay && overlay->isVisible && overlay->alpha > 0)
        drawChildren(*overlay, device * overlay->localTransform(), overlay->alpha, f);
    if (above && above->isVisible && above->alpha > 0)
        drawChildren(*above, device * above->localTransform(), above->alpha, f);
}

void Renderer::emit(Frame& f, DrawOp& op) {
    op.clipped = f.clipped;
    op.clip = f.clip;
    f.out->ops.push_back(op);
}

namespace {

/// The pixels an op may touch, on the target: its box on whole pixels, widened by a pixel
/// where its edges are not whole (a turned copy, a triangle's filtered edge).
SDL_Rect reach(const DrawOp& op, const DrawList& list) {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool exact = false;
    switch (op.kind) {
        case DrawOp::Kind::clear:
            return {0, 0, list.width, list.height};
        case DrawOp::Kind::fill:
        case DrawOp::Kind::copy: {
            x0 = op.dest.x, y0 = op.dest.y, x1 = op.dest.x + op.dest.w, y1 = op.dest.y + op.dest.h;
            if (op.turned) {
                // Any turn stays within the circle through the corners.
                float cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
                float r = std::hypot(op.dest.w, op.dest.h) / 2;
                x0 = cx - r, x1 = cx + r, y0 = cy - r, y1 = cy + r;
            } else {
                exact = x0 == std::floor(x0) && y0 == std::floor(y0) && x1 == std::floor(x1) &&
                        y1 == std::floor(y1);
            }
            break;
        }
        case DrawOp::Kind::geometry: {
            x0 = y0 = 1e30f;
            x1 = y1 = -1e30f;
            for (int i = 0; i < op.vertexCount; ++i) {
                const SDL_FPoint& p =
                    list.vertices[static_cast<size_t>(op.firstVertex + i)].position;
                x0 = std::min(x0, p.x), y0 = std::min(y0, p.y);
                x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
            }
            if (op.count == 0) return {0, 0, 0, 0};
            break;
        }
    }
    const float pad = exact ? 0.0f : 1.0f;
    x0 = std::max(std::floor(x0) - pad, -1.0f);
    y0 = std::max(std::floor(y0) - pad, -1.0f);
    x1 = std::min(std::ceil(x1) + pad, static_cast<float>(list.width) + 1);
    y1 = std::min(std::ceil(y1) + pad, static_cast<float>(list.height) + 1);
    SDL_Rect r{static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(x1 - x0),
               static_cast<int>(y1 - y0)};
    if (r.w < 0) r.w = 0;
    if (r.h < 0) r.h = 0;
    SDL_Rect target{0, 0, list.width, list.height}, on{};
    if (!SDL_IntersectRect(&r, &target, &on)) return {0, 0, 0, 0};
    if (op.clipped && !SDL_IntersectRect(&on, &op.clip, &on)) return {0, 0, 0, 0};
    return on;
}

bool inside(const SDL_Rect& a, const SDL_Rect& b) {
    return a.x >= b.x && a.y >= b.y && a.x + a.w <= b.x + b.w && a.y + a.h <= b.y + b.h;
}

}  // namespace

void Renderer::leaveOutUnseen(DrawList& list) {
    // From the front back: an op is left out when what it touches lies off the target, or
    // wholly under an opaque fill drawn later, which replaces those pixels whatever they held.
    // A handful of the largest such fills is enough: screens cover with a few backgrounds and
    // bars.
    constexpr size_t keep = 8;
    SDL_Rect covers[keep];
    size_t held = 0;
    for (size_t i = list.ops.size(); i-- > 0;) {
        DrawOp& op = list.ops[i];
        const SDL_Rect r = reach(op, list);
        if (r.w <= 0 || r.h <= 0) {
            op.skip = true;
            continue;
        }
        bool covered = false;
        for (size_t c = 0; c < held && !covered; ++c) covered = inside(r, covers[c]);
        if (covered) {
            op.skip = true;
            continue;
        }
        const bool opaqueFill = op.kind == DrawOp::Kind::fill && op.color.a == 255 &&
                                op.blend == SDL_BLENDMODE_NONE && !op.turned;
        if (!opaqueFill) continue;
        // Only a fill on whole pixels covers exactly its box.
        if (op.dest.x != std::floor(op.dest.x) || op.dest.y != std::floor(op.dest.y) ||
            op.dest.w != std::floor(op.dest.w) || op.dest.h != std::floor(op.dest.h))
            continue;
        if (held < keep) {
            covers[held++] = r;
        } else {
            size_t smallest = 0;
            for (size_t c = 1; c < keep; ++c)
                if (covers[c].w * covers[c].h < covers[smallest].w * covers[smallest].h)
                    smallest = c;
            if (covers[smallest].w * covers[smallest].h < r.w * r.h) covers[smallest] = r;
        }
    }
}

namespace {

// One operation of a list as plain SDL calls: the renderer's frames and the bare loop beside
// it both draw through this, so the two cannot drift apart.
void playOne(SDL_Renderer* sdl, const DrawList& list, const DrawOp& op) {
    switch (op.kind) {
        case DrawOp::Kind::clear:
            SDL_SetRenderDrawColor(sdl, op.color.r, op.color.g, op.color.b, op.color.a);
            SDL_RenderClear(sdl);
            break;
        case DrawOp::Kind::fill:
            SDL_SetRenderDrawBlendMode(sdl, op.blend);
            SDL_SetRenderDrawColor(sdl, op.color.r, op.color.g, op.color.b, op.color.a);
            SDL_RenderFillRectF(sdl, &op.dest);
            break;
        case DrawOp::Kind::copy:
            SDL_SetTextureColorMod(op.texture, op.color.r, op.color.g, op.color.b);
            SDL_SetTextureAlphaMod(op.texture, op.color.a);
            if (op.turned)
                SDL_RenderCopyExF(sdl, op.texture, op.hasSource ? &op.source : nullptr, &op.dest,
                                  op.angle, nullptr, op.flip);
            else
                SDL_RenderCopyF(sdl, op.texture, op.hasSource ? &op.source : nullptr, &op.dest);
            break;
        case DrawOp::Kind::geometry:
            if (op.texture) {
                SDL_SetTextureColorMod(op.texture, 255, 255, 255);
                SDL_SetTextureAlphaMod(op.texture, 255);
            } else {
                SDL_SetRenderDrawBlendMode(sdl, op.blend);
            }
            SDL_RenderGeometry(sdl, op.texture, list.vertices.data() + op.firstVertex,
                               op.vertexCount, list.indices.data() + op.firstIndex, op.count);
            break;
    }
}

}  // namespace

void Renderer::play(const DrawList& list, size_t from, size_t to) {
    bool clipped = false;
    SDL_Rect clip{};
    SDL_RenderSetClipRect(sdl_, nullptr);
    for (size_t i = from; i < to; ++i) {
        const DrawOp& op = list.ops[i];
        if (op.skip) continue;
        if (op.clipped != clipped || (clipped && !SDL_RectEquals(&op.clip, &clip))) {
            clipped = op.clipped;
            clip = op.clip;
            SDL_RenderSetClipRect(sdl_, clipped ? &clip : nullptr);
        }
        playOne(sdl_, list, op);
    }
    SDL_RenderSetClipRect(sdl_, nullptr);
    SDL_SetRenderDrawBlendMode(sdl_, SDL_BLENDMODE_BLEND);
}

void Renderer::playWithin(const DrawList& list, size_t from, size_t to, const SDL_Rect& within) {
    for (size_t i = from; i < to; ++i) {
        const DrawOp& op = list.ops[i];
        if (op.skip) continue;
        SDL_Rect clip = within;
        if (op.clipped && !SDL_IntersectRect(&op.clip, &within, &clip)) continue;
        SDL_RenderSetClipRect(sdl_, &clip);
        playOne(sdl_, list, op);
    }
    SDL_RenderSetClipRect(sdl_, nullptr);
    SDL_SetRenderDrawBlendMode(sdl_, SDL_BLENDMODE_BLEND);
}

namespace {

bool sameRect(const SDL_FRect& a, const SDL_FRect& b) {
    return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h;
}

bool sameColor(const SDL_Color& a, const SDL_Color& b) {
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

/// True when the op draws exactly what `b` draws (textures in the caches never change).
bool sameOp(const DrawOp& a, const DrawList& la, const DrawOp& b, const DrawList& lb) {
    if (a.kind != b.kind || a.skip != b.skip || a.clipped != b.clipped || a.texture != b.texture ||
        a.blend != b.blend || a.hasSource != b.hasSource || a.turned != b.turned ||
        !sameColor(a.color, b.color) || !sameRect(a.dest, b.dest))
        return false;
    if (a.clipped && !SDL_RectEquals(&a.clip, &b.clip)) return false;
    if (a.hasSource && !SDL_RectEquals(&a.source, &b.source)) return false;
    if (a.turned && (a.angle != b.angle || a.flip != b.flip)) return false;
    if (a.kind != DrawOp::Kind::geometry) return true;
    if (a.vertexCount != b.vertexCount || a.count != b.count) return false;
    for (int i = 0; i < a.vertexCount; ++i) {
        const SDL_Vertex& va = la.vertices[static_cast<size_t>(a.firstVertex + i)];
        const SDL_Vertex& vb = lb.vertices[static_cast<size_t>(b.firstVertex + i)];
        if (va.position.x != vb.position.x || va.position.y != vb.position.y ||
            va.tex_coord.x != vb.tex_coord.x || va.tex_coord.y != vb.tex_coord.y ||
            !sameColor(va.color, vb.color))
            return false;
    }
    for (int i = 0; i < a.count; ++i)
        if (la.indices[static_cast<size_t>(a.firstIndex + i)] !=
            lb.indices[static_cast<size_t>(b.firstIndex + i)])
            return false;
    return true;
}

}  // namespace

void Renderer::dropLayer() {
    layerOps_->clear();
    layerDrawn_ = false;
}

void Renderer::playFrame(const DrawList& list) {
    // A shade over the whole target (behind a tour, a menu or an alert) is blended pixel by
    // pixel over everything beneath it, and what lies beneath seldom changes while it is up.
    // That part is drawn once into a layer of the target's size and copied from it, unblended,
    // while its ops stay the same; what lies above the shade is drawn afresh every frame.
    size_t shade = 0;
    const SDL_Rect whole{0, 0, list.width, list.height};
    for (size_t i = list.ops.size(); i-- > 1;) {
        const DrawOp& op = list.ops[i];
        if (op.skip || op.kind != DrawOp::Kind::fill || op.blend != SDL_BLENDMODE_BLEND) continue;
        SDL_Rect r = reach(op, list);
        if (SDL_RectEquals(&r, &whole)) {
            shade = i + 1;
            break;
        }
    }
    if (shade == 0 || !keepsLayers_) {
        // No shade: the layer's memory (a whole screen of pixels) is let go until one returns.
        dropLayer();
        if (layer_) SDL_DestroyTexture(layer_);
        layer_ = nullptr;
        play(list, 0, list.ops.size());
        return;
    }
    bool sameShape = layerOps_->ops.size() == shade && layerOps_->width == list.width &&
                     layerOps_->height == list.height;
    bool same = sameShape;
    // Where the same ops changed only here and there (a control lit or dimmed beneath a tour),
    // the kept layer is mended where they lie, old place and new, instead of drawn anew.
    SDL_Rect damage{0, 0, 0, 0};
    for (size_t i = 0; sameShape && i < shade; ++i) {
        if (sameOp(list.ops[i], list, layerOps_->ops[i], *layerOps_)) continue;
        same = false;
        for (SDL_Rect r : {reach(list.ops[i], list), reach(layerOps_->ops[i], *layerOps_)}) {
            if (r.w <= 0 || r.h <= 0) continue;
            if (damage.w <= 0 || damage.h <= 0)
                damage = r;
            else
                SDL_UnionRect(&damage, &r, &damage);
        }
    }
    const bool mendable =
        sameShape && !same && layer_ && layerDrawn_ &&
        static_cast<long>(damage.w) * damage.h * 2 < static_cast<long>(list.width) * list.height;
    if (mendable && SDL_SetRenderTarget(sdl_, layer_) == 0) {
        if (damage.w > 0 && damage.h > 0) playWithin(list, 0, shade, damage);
        SDL_SetRenderTarget(sdl_, nullptr);
        DrawList& kept = *layerOps_;
        kept.ops.assign(list.ops.begin(), list.ops.begin() + static_cast<std::ptrdiff_t>(shade));
        kept.vertices = list.vertices;
        kept.indices = list.indices;
        ++stats_.layerMends;
        same = true;
    }
    if (!same) {
        // Drawn into the layer at once, so the frames after this one only copy it: a shade
        // that opens or a page that settles costs one full frame, not two.
        DrawList& kept = *layerOps_;
        kept.clear();
        kept.width = list.width;
        kept.height = list.height;
        kept.ops.assign(list.ops.begin(), list.ops.begin() + static_cast<std::ptrdiff_t>(shade));
        kept.vertices = list.vertices;
        kept.indices = list.indices;
        layerDrawn_ = false;
    }
    if (!layerDrawn_) {
        int w = 0, h = 0;
        if (layer_) SDL_QueryTexture(layer_, nullptr, nullptr, &w, &h);
        if (!layer_ || w != list.width || h != list.height) {
            if (layer_) SDL_DestroyTexture(layer_);
            layer_ = SDL_CreateTexture(sdl_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                                       list.width, list.height);
            if (layer_) {
                SDL_SetTextureBlendMode(layer_, SDL_BLENDMODE_NONE);
                SDL_SetTextureScaleMode(layer_, SDL_ScaleModeNearest);
            }
        }
        if (!layer_ || SDL_SetRenderTarget(sdl_, layer_) != 0) {
            play(list, 0, list.ops.size());
            return;
        }
        play(list, 0, shade);
        SDL_SetRenderTarget(sdl_, nullptr);
        layerDrawn_ = true;
    }
    SDL_RenderSetClipRect(sdl_, nullptr);
    const SDL_Rect all{0, 0, list.width, list.height};
    SDL_RenderCopy(sdl_, layer_, nullptr, &all);
    ++stats_.layerCopies;
    play(list, shade, list.ops.size());
}

void playWhole(SDL_Renderer* sdl, const DrawList& list) {
    SDL_RenderSetClipRect(sdl, nullptr);
    for (const DrawOp& op : list.ops) {
        SDL_RenderSetClipRect(sdl, op.clipped ? &op.clip : nullptr);
        playOne(sdl, list, op);
    }
    SDL_RenderSetClipRect(sdl, nullptr);
    SDL_SetRenderDrawBlendMode(sdl, SDL_BLENDMODE_BLEND);
    SDL_RenderFlush(sdl);
}

void playKept(SDL_Renderer* sdl, const DrawList& list) {
    SDL_RenderSetClipRect(sdl, nullptr);
    for (const DrawOp& op : list.ops) {
        if (op.skip) continue;
        SDL_RenderSetClipRect(sdl, op.clipped ? &op.clip : nullptr);
        playOne(sdl, list, op);
    }
    SDL_RenderSetClipRect(sdl, nullptr);
    SDL_SetRenderDrawBlendMode(sdl, SDL_BLENDMODE_BLEND);
    SDL_RenderFlush(sdl);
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
            drawChildren(static_cast<const display::Group&>(o), m, alpha, inner);
            break;
        }
        case display::Kind::rect:
            drawRect(o, m, alpha, f);
            break;
        case display::Kind::line:
            drawLine(static_cast<const display::Line&>(o), m, alpha, f);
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

void Renderer::fillQuad(const float (&px)[8], const Color& color, float alpha, Frame& f) {
    SDL_Color c = toSdl(color, alpha);
    if (c.a == 0 && !f.whole) return;
    if (upright(px)) {
        SDL_FRect r = snapped(px);
        if (r.w <= 0 || r.h <= 0) return;
        // An opaque fill replaces what is beneath: no blending, the software renderer's
        // fastest path for the large backgrounds most screens have.
        DrawOp op;
        op.kind = DrawOp::Kind::fill;
        op.color = c;
        op.blend = c.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND;
        op.dest = r;
        emit(f, op);
        return;
    }
    DrawList& list = *f.out;
    DrawOp op;
    op.kind = DrawOp::Kind::geometry;
    op.firstVertex = static_cast<int>(list.vertices.size());
    op.vertexCount = 4;
    op.firstIndex = static_cast<int>(list.indices.size());
    op.count = 6;
    for (int i = 0; i < 4; ++i) list.vertices.push_back({{px[2 * i], px[2 * i + 1]}, c, {0, 0}});
    list.indices.insert(list.indices.end(), {0, 1, 2, 0, 2, 3});
    emit(f, op);
}

void Renderer::drawQuad(SDL_Texture* tex, const float (&px)[8], const Color& tint, float alpha,
                        Frame& f, int exactW, int exactH) {
    SDL_Color c = toSdl(tint, alpha);
    if (c.a == 0 && !f.whole) return;
    DrawOp op;
    op.kind = DrawOp::Kind::copy;
    op.texture = tex;
    op.color = c;
    if (upright(px)) {
        SDL_FRect r = snapped(px);
        if (exactW > 0) {
            r.w = static_cast<float>(exactW);
            r.h = static_cast<float>(exactH);
        }
        if (r.w <= 0 || r.h <= 0) return;
        op.dest = r;
        // A texture copied at its own size needs only its visible part: the transparent
        // margin round a text line or a picture would leave every pixel as it was, but the
        // blitter would still read and blend each one.
        if (!f.whole)
            if (auto v = visible_.find(tex); v != visible_.end() &&
                                             static_cast<float>(v->second.w) == r.w &&
                                             static_cast<float>(v->second.h) == r.h &&
                                             r.x == std::floor(r.x) && r.y == std::floor(r.y)) {
                const Visible& box = v->second;
                if (box.x1 <= box.x0 || box.y1 <= box.y0) return;
                op.hasSource = true;
                op.source = {box.x0, box.y0, box.x1 - box.x0, box.y1 - box.y0};
                op.dest = {r.x + static_cast<float>(box.x0), r.y + static_cast<float>(box.y0),
                           static_cast<float>(op.source.w), static_cast<float>(op.source.h)};
            }
        emit(f, op);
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
        op.dest = {cx - w / 2, cy - h / 2, w, h};
        op.turned = true;
        op.angle = angle;
        op.flip = mirrored ? SDL_FLIP_HORIZONTAL : SDL_FLIP_NONE;
        emit(f, op);
        return;
    }
    // Skewed: two textured triangles, the tint carried by the vertices.
    static const SDL_FPoint uv[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    DrawList& list = *f.out;
    op.kind = DrawOp::Kind::geometry;
    op.firstVertex = static_cast<int>(list.vertices.size());
    op.vertexCount = 4;
    op.firstIndex = static_cast<int>(list.indices.size());
    op.count = 6;
    for (int i = 0; i < 4; ++i) list.vertices.push_back({{px[2 * i], px[2 * i + 1]}, c, uv[i]});
    list.indices.insert(list.indices.end(), {0, 1, 2, 0, 2, 3});
    emit(f, op);
}

void Renderer::drawRect(const display::Object& o, const Affine& m, float alpha, Frame& f) {
    auto b = o.localBox();
    float px[8];
    if (o.fill.a > 0) {
        corners(m, b.xMin, b.yMin, b.xMax, b.yMax, px);
        fillQuad(px, o.fill, alpha, f);
    }
    float sw = o.strokeWidth;
    if (sw <= 0 || o.stroke.a <= 0) return;
    // The stroke straddles the edge: half inside the box, half outside.
    float h = sw / 2;
    float ox0 = b.xMin - h, oy0 = b.yMin - h, ox1 = b.xMax + h, oy1 = b.yMax + h;
    float ix0 = b.xMin + h, iy0 = b.yMin + h, ix1 = b.xMax - h, iy1 = b.yMax - h;
    if (ix1 <= ix0 || iy1 <= iy0) {
        corners(m, ox0, oy0, ox1, oy1, px);
        fillQuad(px, o.stroke, alpha, f);
        return;
    }
    const float bands[4][4] = {
        {ox0, oy0, ox1, iy0}, {ox0, iy1, ox1, oy1}, {ox0, iy0, ix0, iy1}, {ix1, iy0, ox1, iy1}};
    for (auto& band : bands) {
        corners(m, band[0], band[1], band[2], band[3], px);
        fillQuad(px, o.stroke, alpha, f);
    }
}

void Renderer::drawLine(const display::Line& l, const Affine& m, float alpha, Frame& f) {
    if (l.points.size() < 2 || l.strokeWidth <= 0) return;
    SDL_Color c = toSdl(l.stroke, alpha);
    if (c.a == 0 && !f.whole) return;
    // Never thinner than one device pixel, so a hairline stays visible in a small window.
    float k = pixelScale(m);
    float half = std::max(l.strokeWidth, k > 0 ? 1.0f / k : 0.0f) / 2;
    std::vector<SDL_Vertex>& verts = f.out->vertices;
    std::vector<int>& idx = f.out->indices;
    DrawOp op;
    op.kind = DrawOp::Kind::geometry;
    op.firstVertex = static_cast<int>(verts.size());
    op.firstIndex = static_cast<int>(idx.size());
    auto vertex = [&](float x, float y) {
        auto p = m.apply(x, y);
        edges_.snapPoint(p[0], p[1]);
        verts.push_back({{p[0], p[1]}, c, {0, 0}});
        return static_cast<int>(verts.size()) - 1 - op.firstVertex;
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
    op.vertexCount = static_cast<int>(verts.size()) - op.firstVertex;
    op.count = static_cast<int>(idx.size()) - op.firstIndex;
    if (op.count > 0) emit(f, op);
}

void Renderer::noteVisible(SDL_Texture* tex, SDL_Surface* s) {
    if (!tex || !s) return;
    Visible v;
    v.w = s->w;
    v.h = s->h;
    v.x1 = s->w;
    v.y1 = s->h;
    const SDL_PixelFormat* fmt = s->format;
    // Only 32-bit pixels with an alpha channel are looked at; anything else counts as
    // visible throughout, which is always safe.
    if (fmt->BytesPerPixel == 4 && fmt->Amask != 0 && !SDL_HasColorKey(s)) {
        // From each edge inwards, stopping at the first pixel seen: an opaque picture costs
        // a row or a column per edge, and a transparent margin is read once, at load, rather
        // than blended on every frame.
        SDL_LockSurface(s);
        const Uint32 mask = fmt->Amask;
        auto seen = [s, mask](int x, int y) {
            return (reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s->pixels) +
                                                    y * s->pitch)[x] &
                    mask) != 0;
        };
        auto rowSeen = [&](int y) {
            for (int x = 0; x < s->w; ++x)
                if (seen(x, y)) return true;
            return false;
        };
        int y0 = 0, y1 = s->h;
        while (y0 < y1 && !rowSeen(y0)) ++y0;
        while (y1 > y0 && !rowSeen(y1 - 1)) --y1;
        auto columnSeen = [&](int x) {
            for (int y = y0; y < y1; ++y)
                if (seen(x, y)) return true;
            return false;
        };
        int x0 = 0, x1 = s->w;
        if (y0 < y1) {
            while (x0 < x1 && !columnSeen(x0)) ++x0;
            while (x1 > x0 && !columnSeen(x1 - 1)) --x1;
        } else {
            x0 = x1 = 0;
        }
        SDL_UnlockSurface(s);
        v.x0 = x0, v.y0 = y0, v.x1 = x1, v.y1 = y1;
    }
    visible_[tex] = v;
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
        noteVisible(tex, surface);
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
            noteVisible(tex, s);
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
                                    SDL_Color ink, const Frame& f) {
    const double nowMs = f.now;
    int step = scale >= 4 ? 4 : scale >= 1.5f ? 2 : 1;
    const std::string& file = variants_[{path, step}];
    std::string key = "\x1e" + file + "#" + std::to_string(level) + "@" + std::to_string(w) + "x" +
                      std::to_string(h) + "#" + std::to_string(ink.r) + "," +
                      std::to_string(ink.g) + "," + std::to_string(ink.b);
    if (auto it = sized_.find(key); it != sized_.end()) {
        it->second->lastUsed = nowMs;
        return it->second->texture;
    }
    // A list of the whole frame takes every picture at the size it is drawn at.
    if (!f.whole) {
        auto asked = sizesAsked_.find(key);
        if (asked == sizesAsked_.end() || asked->second == nowMs) {
            sizesAsked_[key] = nowMs;
            return nullptr;
        }
        sizesAsked_.erase(asked);
    }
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
        noteVisible(entry->texture, sized);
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
            if (SDL_Texture* sized = sizedTexture(img.path(), f.viewScale, level, w, h, ink, f)) {
                drawQuad(sized, px, {1, 1, 1, img.fill.a}, alpha, f, w, h);
                return;
            }
    }
    drawQuad(tex, px, img.fill, alpha, f);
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
                noteVisible(entry->texture, s);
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
            drawQuad(e.texture, px, untinted, alpha, f, e.w, e.h);
        else
            drawQuad(e.texture, px, untinted, alpha, f);
    }
}

void Renderer::evictTexts(double nowMs) {
    if (nowMs < lastEvictMs_) lastEvictMs_ = nowMs;
    if (nowMs - lastEvictMs_ < 1000) return;
    lastEvictMs_ = nowMs;
    // Texts and kept sizes not drawn for a while give their textures back.
    auto evict = [&](auto& cache) {
        for (auto it = cache.begin(); it != cache.end();) {
            double idle = nowMs - it->second->lastUsed;
            if (idle > textKeepMs || idle < 0) {
                if (it->second->texture) {
                    dropLayer();
                    visible_.erase(it->second->texture);
                    SDL_DestroyTexture(it->second->texture);
                }
                it = cache.erase(it);
            } else {
                ++it;
            }
        }
    };
    evict(texts_);
    stats_.textTextures = texts_.size();
    evict(sized_);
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

void Offscreen::record(Engine& engine, DrawList& out) {
    if (!renderer_) return;
    renderer_->record(engine.stage, &engine.overlay, fitTo(engine.display, width(), height()),
                      engine.now(), out);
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
