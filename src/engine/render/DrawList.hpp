#pragma once
// A frame as the plain SDL calls that put it on the target, in order: clear, fill, copy and
// geometry, each with the clip it is drawn under. The renderer walks the display tree into
// one of these, leaves out what would change no pixel, and plays the rest; `Renderer::record`
// hands out the whole list, nothing left out, for `playWhole` to play beside the renderer.
#include <SDL.h>

#include <vector>

namespace engine::render {

struct DrawOp {
    enum class Kind { clear, fill, copy, geometry };
    Kind kind = Kind::fill;
    bool clipped = false;  ///< drawn under `clip` (else the whole target)
    bool skip = false;     ///< changes no pixel of the frame: left out when played
    SDL_Rect clip{};
    /// clear and fill: the colour; copy: the texture's colour and alpha modulation.
    SDL_Color color{255, 255, 255, 255};
    SDL_BlendMode blend = SDL_BLENDMODE_BLEND;  ///< fill and untextured geometry
    SDL_Texture* texture = nullptr;             ///< copy, and geometry when textured
    bool hasSource = false;                     ///< copy: only `source` of the texture
    SDL_Rect source{};
    SDL_FRect dest{};  ///< fill and copy, in target pixels
    /// copy: turned by `angle` degrees about the centre of `dest`, after `flip`.
    bool turned = false;
    double angle = 0;
    SDL_RendererFlip flip = SDL_FLIP_NONE;
    /// geometry: `vertexCount` of the list's vertices from `firstVertex`, and `count` of its
    /// indices from `firstIndex`, which number those vertices from 0.
    int firstVertex = 0, vertexCount = 0, firstIndex = 0, count = 0;
};

struct DrawList {
    std::vector<DrawOp> ops;
    std::vector<SDL_Vertex> vertices;
    std::vector<int> indices;
    int width = 0, height = 0;  ///< the target's size in pixels

    void clear() {
        ops.clear();
        vertices.clear();
        indices.clear();
    }
};

/// Plays every op of `list` on `target` with SDL's own calls, `skip` or not, and flushes: the
/// bare loop that the renderer's frames are measured and checked against.
void playWhole(SDL_Renderer* target, const DrawList& list);

/// Plays the ops of `list` not marked `skip`, and flushes: with `Renderer::leaveOutUnseen`,
/// the careful hand-written loop (nothing off the target, nothing a later opaque fill covers).
void playKept(SDL_Renderer* target, const DrawList& list);

}  // namespace engine::render
