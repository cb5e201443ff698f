#pragma once
// Draws a display tree with an SDL_Renderer, in a window or offscreen: the stage background,
// rectangles, lines, images, texts and clipping containers, at the target's own pixel size.
// Textures are cached by file and rasterised texts by font, pixel size and text, so a frame
// that shows nothing new loads nothing again.
// A frame is walked into a list of plain SDL calls (DrawList.hpp) and what would change no
// pixel is left out before the rest is played.
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>

#include "engine/display/Display.hpp"
#include "engine/system/System.hpp"

struct SDL_Renderer;
struct SDL_Window;
struct SDL_Texture;
struct SDL_Surface;
struct SDL_FRect;
struct SDL_Rect;
struct SDL_Color;

namespace engine {
class Engine;
}

namespace engine::render {

struct DrawList;
struct DrawOp;

/// The display configuration for a target of `width` x `height` pixels showing the device of
/// `device`: the device's letterbox, scaled uniformly to fit and centred.
system::DisplayConfig fitTo(const system::DisplayConfig& device, int width, int height);

/// How a window's own units (the coordinates its events carry) and content units map to each
/// other while its renderer draws `view` (from `fitTo`, at the renderer's output size).
struct WindowMapping {
    system::DisplayConfig view;
    int windowWidth = 1, windowHeight = 1;
    std::array<float, 2> toContent(float x, float y) const;
    std::array<float, 2> toWindow(float x, float y) const;
};
/// The mapping of `window`, drawn by `renderer`, showing the device of `device`; event thread.
WindowMapping windowMapping(SDL_Window* window, SDL_Renderer* renderer,
                            const system::DisplayConfig& device);

/// A digest of everything that decides how the tree looks (placement, colours, sizes, texts,
/// order); a host redraws when it differs from the last drawn frame's, which also catches
/// changes made by plain assignment to an object's fields.
std::uint64_t frameSignature(const display::Stage& stage, const display::Group* overlay);

/// What the caches did, for tests and benchmarks.
struct Stats {
    long imageLoads = 0;   ///< image files read and turned into textures
    long textRenders = 0;  ///< text lines rasterised
    long missingImages = 0;
    std::size_t textTextures = 0;  ///< rasterised lines held now
    long layerCopies = 0;          ///< frames that took what lies under a shade from the kept layer
    long layerMends = 0;           ///< frames that redrew only the changed part of the kept layer
};

/// Event thread; the SDL_Renderer must outlive it.
class Renderer {
  public:
    explicit Renderer(SDL_Renderer* target);
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    /// Draws the stage, then `overlay` above it, then `above` (a group outside the tree, such
    /// as alert cards) through `view` (content units to target pixels). `nowMs` is the loop's
    /// clock: text lines unused for a few seconds are let go.
    void draw(const display::Stage& stage, const display::Group* overlay,
              const system::DisplayConfig& view, double nowMs,
              const display::Group* above = nullptr);
    /// The engine's stage and overlay at its own display configuration.
    void draw(Engine& engine);
    /// Everything the frame that `draw` would draw puts on the target, as plain SDL calls into
    /// `out`, with the textures from these caches at the size and colour they are drawn in,
    /// and nothing left out: what lies off the target, wholly under an opaque fill or in a
    /// texture's transparent margin is listed too. The textures stay the caches'.
    void record(const display::Stage& stage, const display::Group* overlay,
                const system::DisplayConfig& view, double nowMs, DrawList& out,
                const display::Group* above = nullptr);

    const Stats& stats() const { return stats_; }
    /// Lets go of every texture (the asset folder changed).
    void clearCaches();

    /// How long a rasterised text line is kept without being drawn, in ms.
    static constexpr double textKeepMs = 5000;

    /// Marks the ops that would change no pixel: off the target or its clip, or wholly under
    /// an opaque fill drawn after them (what a careful hand-written loop leaves out too).
    static void leaveOutUnseen(DrawList& list);

  private:
    struct Frame;
    struct TextEntry;
    /// A texture's size and the part of it that is not wholly transparent.
    struct Visible {
        int w = 0, h = 0;
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;  ///< the box, in the texture's pixels
    };
    /// Where the content ends on the target, in pixels, for the frame being drawn.
    struct Edges {
        float x0 = 0, y0 = 0, x1 = 0, y1 = 0;  ///< the content's box
        float width = 0, height = 0;           ///< the target's size
        bool absorbX = false, absorbY = false;
        /// Moves a point on or past the content's edge to the target's, where absorbed.
        void snapPoint(float& x, float& y) const;
    };
    /// An upright quad's box on whole pixels, reaching the target's edge where the content's
    /// does.
    SDL_FRect snapped(const float (&px)[8]) const;
    /// Walks the stage, the overlay and `above` into `f`'s list.
    void walk(const display::Stage& stage, const display::Group* overlay,
              const system::DisplayConfig& view, const display::Group* above, Frame& f);
    void drawObject(const display::Object& o, const display::Affine& parent, float parentAlpha,
                    Frame& f);
    void drawChildren(const display::Group& g, const display::Affine& m, float alpha, Frame& f);
    void drawRect(const display::Object& o, const display::Affine& m, float alpha, Frame& f);
    void drawLine(const display::Line& l, const display::Affine& m, float alpha, Frame& f);
    void drawImage(const display::Image& img, const display::Affine& m, float alpha, Frame& f);
    void drawText(const display::Text& t, const display::Affine& m, float alpha, Frame& f);
    /// Draws `tex` on the quad p0 (top left), p1 (top right), p2 (bottom right), p3, in pixels.
    /// `exactW`/`exactH` keep a texture at its own pixel size (texts stay crisp).
    void drawQuad(SDL_Texture* tex, const float (&px)[8], const display::Color& tint, float alpha,
                  Frame& f, int exactW = 0, int exactH = 0);
    void fillQuad(const float (&px)[8], const display::Color& color, float alpha, Frame& f);
    /// Appends `op` to the frame's list under the frame's clip.
    void emit(Frame& f, DrawOp& op);
    /// Remembers which part of `tex` (made from `s`) is not wholly transparent.
    void noteVisible(SDL_Texture* tex, SDL_Surface* s);
    /// Plays the list's ops from `from` up to `to` that are not left out.
    void play(const DrawList& list, size_t from, size_t to);
    /// As `play`, drawing only inside `within` (each op's own clip narrowed to it).
    void playWithin(const DrawList& list, size_t from, size_t to, const SDL_Rect& within);
    /// Plays the frame, taking what lies under a shade over the whole target from the kept
    /// layer where that is unchanged.
    void playFrame(const DrawList& list);
    /// Forgets the kept layer (a texture it was drawn from may be gone).
    void dropLayer();
    SDL_Texture* imageTexture(const std::string& path, float scale);
    /// The image's texture halved `level` times (box-filtered), for drawing it far smaller
    /// than its file without the jagged edges a plain filtered copy leaves.
    SDL_Texture* reducedTexture(const std::string& path, float scale, int level);
    /// The image scaled to exactly `w` x `h` pixels and tinted with `ink`, once it has been
    /// drawn at that size on an earlier frame too; null until then (or when it cannot be made).
    SDL_Texture* sizedTexture(const std::string& path, float scale, int level, int w, int h,
                              SDL_Color ink, const Frame& f);
    void evictTexts(double nowMs);

    SDL_Renderer* sdl_;
    Stats stats_;
    /// Resolved variant file by (path as the app names it, variant step 1/2/4).
    std::map<std::pair<std::string, int>, std::string> variants_;
    /// Textures by resolved file; a null texture remembers a file that would not load.
    std::unordered_map<std::string, SDL_Texture*> images_;
    std::unordered_map<std::string, std::unique_ptr<TextEntry>> texts_;
    /// Pictures kept at the size and tint they are drawn at, let go like text lines.
    std::unordered_map<std::string, std::unique_ptr<TextEntry>> sized_;
    /// When each image size not yet kept was last asked for: a size asked for on two frames
    /// is kept, one that changes every frame (a picture being scaled) never is.
    std::unordered_map<std::string, double> sizesAsked_;
    /// Opaque boxes of the textures drawn at their own size (texts, kept sizes, pictures).
    std::unordered_map<SDL_Texture*, Visible> visible_;
    /// The frame being drawn, reused so that a frame allocates nothing once the lists have
    /// grown to the screen's size.
    std::unique_ptr<DrawList> list_;
    /// What lies under the last shade over the whole target, drawn once and copied while its
    /// ops stay the same: `layerOps_` holds them (with their vertices) as last seen.
    SDL_Texture* layer_ = nullptr;
    std::unique_ptr<DrawList> layerOps_;
    bool layerDrawn_ = false;
    bool keepsLayers_ = false;
    double lastEvictMs_ = 0;
    Edges edges_;
};

/// A software-rendered surface of its own, no display server needed: `shot` and the tests.
class Offscreen {
  public:
    Offscreen(int width, int height);
    ~Offscreen();
    Offscreen(const Offscreen&) = delete;
    Offscreen& operator=(const Offscreen&) = delete;

    bool isValid() const { return renderer_ != nullptr; }
    int width() const;
    int height() const;
    Renderer& renderer() { return *renderer_; }
    SDL_Surface* surface() const { return surface_; }

    /// Draws the engine's current frame into the surface, and `above` over it.
    void draw(Engine& engine, const display::Group* above = nullptr);
    /// The engine's current frame as `Renderer::record` lists it, at the surface's size.
    void record(Engine& engine, DrawList& out);
    /// The SDL renderer that draws into the surface.
    SDL_Renderer* target() const { return sdl_; }
    /// The pixel at (x, y) as 0xRRGGBBAA.
    std::uint32_t pixel(int x, int y) const;
    /// Writes the surface as a PNG; false (and a log line) when it cannot.
    bool savePng(const std::string& path) const;

  private:
    SDL_Surface* surface_ = nullptr;
    SDL_Renderer* sdl_ = nullptr;
    std::unique_ptr<Renderer> renderer_;
};

/// The driver's `shot FILE`: renders the engine's current frame offscreen at the device's
/// pixel size, with what `above` gives drawn over it (the alert cards a window would show),
/// and writes it as a PNG; an empty path draws the frame and writes nothing. The surface and
/// caches are kept between shots.
std::function<bool(const std::string&)> shotWriter(
    Engine& engine, std::function<const display::Group*()> above = {});

}  // namespace engine::render
