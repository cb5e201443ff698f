// The renderer, read back pixel by pixel from offscreen frames at phone and tablet sizes.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>

#include "engine/Engine.hpp"
#include "engine/core/Log.hpp"
#include "engine/display/Fonts.hpp"
#include "engine/render/DrawList.hpp"
#include "engine/render/Renderer.hpp"
#include "engine/system/Assets.hpp"

namespace fs = std::filesystem;
using namespace engine;

namespace {

struct Rgb {
    int r, g, b;
};

Rgb rgb(std::uint32_t p) {
    return {static_cast<int>(p >> 24), static_cast<int>((p >> 16) & 0xff),
            static_cast<int>((p >> 8) & 0xff)};
}

::testing::AssertionResult near(std::uint32_t pixel, Rgb want, int tol = 10) {
    Rgb got = rgb(pixel);
    if (std::abs(got.r - want.r) <= tol && std::abs(got.g - want.g) <= tol &&
        std::abs(got.b - want.b) <= tol)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "pixel is (" << got.r << "," << got.g << "," << got.b << "), expected (" << want.r
           << "," << want.g << "," << want.b << ")";
}

/// Writes a PNG of w x h pixels: the left `split` columns in `left`, the rest in `right`.
void writePng(const fs::path& file, int w, int h, Rgb left, Rgb right, int split) {
    fs::create_directories(file.parent_path());
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Rect l{0, 0, split, h}, r{split, 0, w - split, h};
    SDL_FillRect(s, &l, SDL_MapRGBA(s->format, left.r, left.g, left.b, 255));
    SDL_FillRect(s, &r, SDL_MapRGBA(s->format, right.r, right.g, right.b, 255));
    ASSERT_EQ(IMG_SavePNG(s, file.c_str()), 0);
    SDL_FreeSurface(s);
}

/// Writes a PNG of w x h pixels, transparent but for a `colour` square of `side` at (x, y).
void writeFramedPng(const fs::path& file, int w, int h, int x, int y, int side, Rgb colour) {
    fs::create_directories(file.parent_path());
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, 0, 0, 0, 0));
    SDL_Rect r{x, y, side, side};
    SDL_FillRect(s, &r, SDL_MapRGBA(s->format, colour.r, colour.g, colour.b, 200));
    ASSERT_EQ(IMG_SavePNG(s, file.c_str()), 0);
    SDL_FreeSurface(s);
}

constexpr Rgb black{0, 0, 0}, white{255, 255, 255}, red{255, 0, 0}, blue{0, 0, 255},
    green{0, 255, 0};

class RenderTest : public ::testing::TestWithParam<const char*> {
  protected:
    void SetUp() override {
        savedRoot_ = system::assetRoot();
        dir_ = fs::temp_directory_path() / ("brivolen-render-" + std::to_string(getpid()));
        writePng(dir_ / "images/white.png", 8, 8, white, white, 8);
        writePng(dir_ / "images/halves.png", 16, 8, red, blue, 8);
        writeFramedPng(dir_ / "images/framed.png", 40, 30, 12, 9, 10, green);
        system::setAssetRoot(dir_.string());
        display::closeFonts();
        makeEngine(*system::presetProfile(GetParam()));
    }
    void TearDown() override {
        off_.reset();
        engine_.reset();
        display::closeFonts();
        system::setAssetRoot(savedRoot_);
        fs::remove_all(dir_);
    }
    void makeEngine(system::DeviceProfile device) {
        off_.reset();
        engine_.reset();
        engine_ = std::make_unique<Engine>(clock_, std::move(device));
        engine_->stage.background = {0, 0, 0, 1};
        off_ = std::make_unique<render::Offscreen>(engine_->display.pixelWidth,
                                                   engine_->display.pixelHeight);
        ASSERT_TRUE(off_->isValid());
    }
    /// Draws the frame and reads the pixel under a point given in content units.
    std::uint32_t at(float x, float y) {
        if (!drawn_) off_->draw(*engine_);
        drawn_ = true;
        auto& d = engine_->display;
        return off_->pixel(static_cast<int>(std::floor(x * d.scale + d.offsetX)),
                           static_cast<int>(std::floor(y * d.scale + d.offsetY)));
    }
    void redraw() { drawn_ = false; }

    display::Stage& stage() { return engine_->stage; }

    core::VirtualClock clock_;
    std::unique_ptr<Engine> engine_;
    std::unique_ptr<render::Offscreen> off_;
    fs::path dir_;
    std::string savedRoot_;
    bool drawn_ = false;
};

TEST_P(RenderTest, FrameIsTheDevicesPixelSizeAndTheBackgroundFillsIt) {
    auto device = *system::presetProfile(GetParam());
    EXPECT_EQ(off_->width(), device.pixelWidth);
    EXPECT_EQ(off_->height(), device.pixelHeight);
    stage().background = {0, 0, 1, 1};
    EXPECT_TRUE(near(off_->pixel(0, 0), black));  // nothing drawn yet
    off_->draw(*engine_);
    EXPECT_TRUE(near(off_->pixel(0, 0), blue));
    EXPECT_TRUE(near(off_->pixel(device.pixelWidth - 1, device.pixelHeight - 1), blue));
}

TEST_P(RenderTest, TintedTranslucentImageCoversItsBoxOnly) {
    auto img = display::newImageRect(&stage(), "images/white.png", 100, 50);
    img->x = 120;
    img->y = 200;
    img->fill = {1, 0, 0, 1};
    img->alpha = 0.5f;
    EXPECT_TRUE(near(at(120, 200), {128, 0, 0}));
    EXPECT_TRUE(near(at(72, 178), {128, 0, 0}));  // just inside the top-left corner
    EXPECT_TRUE(near(at(67, 200), black));
    EXPECT_TRUE(near(at(120, 228), black));
    // The tint follows the object without reloading the file.
    img->fill = {0, 1, 0, 1};
    img->alpha = 1;
    redraw();
    EXPECT_TRUE(near(at(120, 200), green));
    EXPECT_EQ(off_->renderer().stats().imageLoads, 1);
}

TEST_P(RenderTest, RotatedImageTurnsAboutItsAnchor) {
    // Red on the left, blue on the right; a quarter turn clockwise puts red on top.
    auto img = display::newImageRect(&stage(), "images/halves.png", 80, 40);
    img->x = 160;
    img->y = 240;
    img->rotation = 90;
    EXPECT_TRUE(near(at(160, 220), red, 40));
    EXPECT_TRUE(near(at(160, 260), blue, 40));
    EXPECT_TRUE(near(at(190, 240), black));  // was inside before the turn
    EXPECT_TRUE(near(at(160, 285), black));

    // About a corner anchor: the top-left corner stays at (x, y), the image swings to the left.
    img->anchorX = 0;
    img->anchorY = 0;
    redraw();
    EXPECT_TRUE(near(at(150, 245), red, 40));
    EXPECT_TRUE(near(at(150, 300), blue, 40));
    EXPECT_TRUE(near(at(170, 260), black));
}

TEST_P(RenderTest, MirroredAndTurnedImagesAreFilteredLikeTheirTwins) {
    // Red and blue halves, drawn upright on the left and mirrored on the right: each pixel of
    // the mirrored one, seam included, matches its counterpart across the middle of the screen.
    auto& d = engine_->display;
    for (float rotation : {0.0f, 180.0f}) {
        SCOPED_TRACE(rotation);
        stage().clear();
        auto plain = display::newImageRect(&stage(), "images/halves.png", 50, 20);
        plain->x = 90;
        plain->y = 100;
        auto twin = display::newImageRect(&stage(), "images/halves.png", 50, 20);
        twin->x = d.contentWidth - 90;
        twin->y = 100;
        if (rotation == 0)
            twin->xScale = -1;
        else
            twin->rotation = rotation, twin->yScale = -1;  // a half turn of a vertical mirror
        redraw();
        at(0, 0);
        int row = static_cast<int>(std::floor(100 * d.scale + std::round(d.offsetY)));
        int width = off_->width(), differing = 0, seam = 0;
        for (int x = 0; x < width / 2; ++x) {
            Rgb a = rgb(off_->pixel(x, row)), b = rgb(off_->pixel(width - 1 - x, row));
            if (std::abs(a.r - b.r) > 40 || std::abs(a.b - b.b) > 40) ++differing;
            if (b.r > 40 && b.b > 40) ++seam;  // a blend of the halves: the filter at work
        }
        EXPECT_LE(differing, 2);
        EXPECT_GT(seam, 0);
    }
}

TEST_P(RenderTest, FullWidthObjectsReachTheScreensEdgesAndLinesStayUnderCovers) {
    auto& d = engine_->display;
    auto bar = display::newRect(&stage(), d.contentWidth / 2, 20, d.contentWidth, 40);
    bar->fill = {1, 0, 0, 1};
    auto divider = display::newLine(&stage(), 0, 60.5f, d.contentWidth, 60.5f);
    divider->stroke = {1, 1, 1, 1};
    divider->strokeWidth = 1;
    auto cover = display::newRect(&stage(), d.contentWidth / 2, 60, d.contentWidth, 20);
    cover->fill = {0, 0, 1, 1};
    at(0, 0);
    int last = off_->width() - 1;
    int barRow = static_cast<int>(20 * d.scale), lineRow = static_cast<int>(60.5f * d.scale);
    EXPECT_TRUE(near(off_->pixel(0, barRow), red));
    EXPECT_TRUE(near(off_->pixel(last, barRow), red));
    for (int x : {0, 1, last - 1, last}) {
        SCOPED_TRACE(x);
        EXPECT_TRUE(near(off_->pixel(x, lineRow), blue));
    }
}

TEST_P(RenderTest, AnImageDrawnFarBelowItsFileSizeAveragesWhatItCovers) {
    // Fine white lines on black, one pixel in three, drawn at an eighth of the file's size: each
    // pixel on screen stands for many lines and shows their mean, a steady dark grey, not a
    // scatter of black and white where single lines were picked.
    fs::path file = dir_ / "images/lines.png";
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 512, 512, 32, SDL_PIXELFORMAT_ARGB8888);
    for (int x = 0; x < 512; x += 3) {
        SDL_Rect line{x, 0, 1, 512};
        SDL_FillRect(s, &line, SDL_MapRGBA(s->format, 255, 255, 255, 255));
    }
    ASSERT_EQ(IMG_SavePNG(s, file.c_str()), 0);
    SDL_FreeSurface(s);
    auto& d = engine_->display;
    float size = 64 / d.scale;  // 64 pixels on screen
    auto img = display::newImageRect(&stage(), "images/lines.png", size, size);
    img->x = 100;
    img->y = 100;
    at(0, 0);
    int x0 = static_cast<int>(std::round(100 * d.scale + std::round(d.offsetX))) - 24;
    int y0 = static_cast<int>(std::round(100 * d.scale + std::round(d.offsetY))) - 24;
    for (int y = y0; y < y0 + 48; y += 7)
        for (int x = x0; x < x0 + 48; ++x) {
            SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
            EXPECT_TRUE(near(off_->pixel(x, y), {85, 85, 85}, 25));
        }
}

TEST_P(RenderTest, ContainersClipAndNestedClipsIntersect) {
    auto outer = display::newContainer(&stage(), 100, 100);
    outer->x = 160;
    outer->y = 200;  // spans x 110..210
    auto inner = display::newContainer(outer.get(), 100, 100);
    inner->x = 40;  // spans x 150..250 on screen
    auto bar = display::newRect(inner.get(), 0, 0, 400, 20);
    bar->fill = {1, 0, 0, 1};
    auto free = display::newRect(outer.get(), 0, 40, 400, 10);
    free->fill = {0, 0, 1, 1};

    EXPECT_TRUE(near(at(130, 200), black));  // outside the inner container
    EXPECT_TRUE(near(at(180, 200), red));
    EXPECT_TRUE(near(at(230, 200), black));  // outside the outer container
    EXPECT_TRUE(near(at(115, 240), blue));   // the outer clip alone
    EXPECT_TRUE(near(at(215, 240), black));
    EXPECT_TRUE(near(at(160, 260), black));  // below the outer box

    // Turned shapes are triangles, not rectangles: the clip holds for them too.
    auto turned = display::newImageRect(outer.get(), "images/white.png", 30, 300);
    turned->rotation = 30;
    turned->fill = {0, 1, 0, 1};
    redraw();
    EXPECT_TRUE(near(at(160, 200), green));
    EXPECT_TRUE(near(at(160 - 0.5f * 140, 200 + 0.866f * 140), black));  // along it, past the clip
    EXPECT_TRUE(near(at(160 - 0.5f * 45, 200 + 0.866f * 45), green));    // along it, inside
}

TEST_P(RenderTest, GroupTransformsComposeDownTheTree) {
    auto group = display::newGroup(&stage());
    group->x = 100;
    group->y = 100;
    group->xScale = 2;
    group->rotation = 90;
    group->alpha = 0.5f;
    auto r = display::newRect(group.get(), 10, 0, 10, 4);
    r->fill = {1, 1, 1, 1};
    // (10, 0) scaled to (20, 0) and turned to (0, 20): a bar 4 wide and 20 tall about (100, 120).
    EXPECT_TRUE(near(at(100, 125), {128, 128, 128}));
    EXPECT_TRUE(near(at(100, 105), black));
    EXPECT_TRUE(near(at(106, 120), black));
    group->isVisible = false;
    redraw();
    EXPECT_TRUE(near(at(100, 125), black));
}

TEST_P(RenderTest, LinesAndStrokesHaveTheirWidth) {
    auto line = display::newLine(&stage(), 40, 300, 280, 300);
    line->strokeWidth = 6;
    line->stroke = {1, 1, 1, 1};
    line->points.push_back({240, 60});  // a corner, down to (280, 360)
    auto box = display::newRect(&stage(), 160, 150, 100, 60);
    box->fill = {0, 0, 1, 1};
    box->stroke = {1, 0, 0, 1};
    box->strokeWidth = 4;

    EXPECT_TRUE(near(at(160, 301), white));
    EXPECT_TRUE(near(at(160, 305), black));
    EXPECT_TRUE(near(at(279, 340), white));
    EXPECT_TRUE(near(at(160, 150), blue));
    EXPECT_TRUE(near(at(111, 150), red));  // the left edge, straddled by the stroke
    EXPECT_TRUE(near(at(160, 121), red));
    EXPECT_TRUE(near(at(160, 124), blue));
}

TEST_P(RenderTest, TextLandsInItsBoundsWithItsAlignment) {
    stage().background = {1, 1, 1, 1};
    auto t = display::newText(&stage(), "Wellbeing\nis here", 160, 240, "Text.ttf", 24, 200,
                              display::Align::right);
    t->fill = {0, 0, 0, 1};
    off_->draw(*engine_);
    auto& d = engine_->display;
    auto b = t->contentBounds();
    int bx0 = static_cast<int>(b.xMin * d.scale + d.offsetX),
        bx1 = static_cast<int>(b.xMax * d.scale + d.offsetX);
    int by0 = static_cast<int>(b.yMin * d.scale + d.offsetY),
        by1 = static_cast<int>(b.yMax * d.scale + d.offsetY);
    int inside = 0, outside = 0, minX = 1 << 30, maxX = 0, grey = 0, dark = 0;
    for (int y = 0; y < off_->height(); y += 1)
        for (int x = 0; x < off_->width(); x += 1) {
            int v = rgb(off_->pixel(x, y)).r;
            if (v < 60)
                ++dark;
            else if (v < 196)
                ++grey;
            if (v > 128) continue;
            bool in = x >= bx0 - 1 && x <= bx1 + 1 && y >= by0 - 1 && y <= by1 + 1;
            (in ? inside : outside)++;
            minX = std::min(minX, x);
            maxX = std::max(maxX, x);
        }
    EXPECT_EQ(outside, 0);
    // Rasterised at device pixels, glyph edges stay about one pixel wide, so half-covered pixels
    // are few beside solid ones; a small bitmap scaled up would blur its edges over several.
    EXPECT_LT(grey, dark * 0.4) << "grey " << grey << ", dark " << dark;
    // Ink in proportion to the device scale.
    EXPECT_GT(inside, static_cast<int>(300 * d.scale * d.scale));
    // Right-aligned in a 200-unit box: the ink ends at the right edge and starts well inside.
    EXPECT_NEAR(maxX, bx1, 3 * d.scale);
    EXPECT_GT(minX, bx0 + static_cast<int>(40 * d.scale));
    // Both lines are drawn, the second below the first.
    int secondLineY = static_cast<int>((b.yMin + t->lineHeight() * 1.5f) * d.scale + d.offsetY);
    bool inkOnSecond = false;
    for (int x = bx0; x <= bx1 && !inkOnSecond; ++x)
        inkOnSecond = rgb(off_->pixel(x, secondLineY)).r < 128;
    EXPECT_TRUE(inkOnSecond);
}

TEST_P(RenderTest, OverlayDrawsAboveTheStage) {
    display::newRect(&stage(), 160, 240, 100, 100)->fill = {1, 0, 0, 1};
    display::newRect(&engine_->overlay, 160, 240, 50, 50)->fill = {0, 0, 1, 1};
    EXPECT_TRUE(near(at(160, 240), blue));
    EXPECT_TRUE(near(at(200, 240), red));
}

INSTANTIATE_TEST_SUITE_P(Devices, RenderTest, ::testing::Values("phone", "tablet"));

using RenderCacheTest = RenderTest;

TEST_P(RenderCacheTest, UnchangedFrameLoadsNothingAndIdleTextsAreLetGo) {
    display::newImageRect(&stage(), "images/white.png", 50, 50);
    auto t = display::newText(&stage(), "Calm", 160, 100, "Text.ttf", 18);
    off_->draw(*engine_);
    auto first = off_->renderer().stats();
    EXPECT_EQ(first.imageLoads, 1);
    EXPECT_EQ(first.textRenders, 1);
    for (int i = 0; i < 3; ++i) off_->draw(*engine_);
    EXPECT_EQ(off_->renderer().stats().imageLoads, 1);
    EXPECT_EQ(off_->renderer().stats().textRenders, 1);

    // A text that is no longer drawn is released after a few seconds.
    t->isVisible = false;
    clock_.set(render::Renderer::textKeepMs + 2000);
    off_->draw(*engine_);
    EXPECT_EQ(off_->renderer().stats().textTextures, 0u);
    t->isVisible = true;
    off_->draw(*engine_);
    EXPECT_EQ(off_->renderer().stats().textRenders, 2);
}

TEST_P(RenderCacheTest, MissingImageLogsOnceAndDrawsNothing) {
    std::vector<std::string> lines;
    auto old = core::setLogSink([&](const std::string& l) { lines.push_back(l); });
    auto img = display::newImageRect(&stage(), "images/nowhere.png", 50, 50);
    img->x = img->y = 100;
    off_->draw(*engine_);
    off_->draw(*engine_);
    core::setLogSink(std::move(old));
    int mentions = 0;
    for (auto& l : lines) mentions += l.find("images/nowhere.png") != std::string::npos;
    EXPECT_EQ(mentions, 1);
    EXPECT_TRUE(near(at(100, 100), black));
}

// What the renderer leaves out (ops off the screen or under an opaque fill, transparent
// margins, what lies under a shade while it is unchanged) must change no pixel: every frame
// equals the whole list of the frame played by the bare loop on a surface of its own.
TEST_P(RenderCacheTest, FramesEqualTheirWholeListPlayedPlainly) {
    const float w = engine_->display.contentWidth, h = engine_->display.contentHeight;
    auto background = display::newRect(&stage(), w / 2, h / 2, w, h);
    background->fill = {0.9f, 0.95f, 0.95f, 1};
    auto under = display::newRect(&stage(), 100, 100, 80, 60);
    under->fill = {0.2f, 0.5f, 0.8f, 1};
    auto framed = display::newImageRect(&stage(), "images/framed.png", 40, 30);
    framed->x = 60, framed->y = 200;
    auto scaled = display::newImageRect(&stage(), "images/framed.png", 67, 45);
    scaled->x = 200, scaled->y = 200;
    scaled->fill = {1, 0.5f, 0.5f, 0.6f};
    display::newText(&stage(), "Calm\nand kind", 160, 300, "Text.ttf", 18)->fill = {0.1f, 0.3f,
                                                                                    0.3f, 1};
    display::newRect(&stage(), -200, 100, 50, 50)->fill = {1, 0, 0, 1};  // off the screen
    auto line = display::newLine(&stage(), 20, 400, 300, 380);
    line->stroke = {0, 0, 0, 0.5f};
    line->strokeWidth = 2;
    auto shade = display::newRect(&stage(), w / 2, h / 2, w, h);
    shade->fill = {0, 0, 0, 0.3f};
    auto card = display::newRect(&stage(), 160, 240, 120, 90);
    card->fill = {1, 1, 1, 0.9f};
    auto turned = display::newImageRect(&stage(), "images/halves.png", 40, 20);
    turned->x = 160, turned->y = 330;
    turned->rotation = 30;

    // The whole list is played on the same target after the frame, as textures belong to it.
    render::DrawList list;
    auto sameAsPlain = [&]() -> ::testing::AssertionResult {
        off_->record(*engine_, list);
        off_->draw(*engine_);
        std::vector<std::uint32_t> drawn;
        for (int y = 0; y < off_->height(); ++y)
            for (int x = 0; x < off_->width(); ++x) drawn.push_back(off_->pixel(x, y));
        render::playWhole(off_->target(), list);
        size_t i = 0;
        for (int y = 0; y < off_->height(); ++y)
            for (int x = 0; x < off_->width(); ++x, ++i)
                if (drawn[i] != off_->pixel(x, y))
                    return ::testing::AssertionFailure()
                           << "pixel " << x << "," << y << " is " << std::hex << drawn[i]
                           << ", plainly " << off_->pixel(x, y);
        return ::testing::AssertionSuccess();
    };
    // The card moves above the shade: the layer beneath is kept from the first frame on.
    for (int frame = 0; frame < 4; ++frame) {
        clock_.set(frame * 16.0);
        card->x = 160 + 7.0f * frame;
        EXPECT_TRUE(sameAsPlain()) << "frame " << frame;
    }
    EXPECT_EQ(off_->renderer().stats().layerCopies, 4);
    // Something under the shade changes: the layer is mended where it lies, and kept.
    under->fill = {0.8f, 0.3f, 0.2f, 1};
    framed->x += 3.5f;
    for (int frame = 4; frame < 6; ++frame) {
        clock_.set(frame * 16.0);
        EXPECT_TRUE(sameAsPlain()) << "frame " << frame;
    }
    EXPECT_EQ(off_->renderer().stats().layerCopies, 6);
    EXPECT_EQ(off_->renderer().stats().layerMends, 1);
    // Most of what lies under the shade changes: the layer is drawn afresh.
    background->fill = {0.2f, 0.3f, 0.8f, 1};
    clock_.set(6 * 16.0);
    EXPECT_TRUE(sameAsPlain());
    EXPECT_EQ(off_->renderer().stats().layerMends, 1);
    // The shade gone: everything drawn plainly again.
    shade->isVisible = false;
    EXPECT_TRUE(sameAsPlain());
    EXPECT_EQ(off_->renderer().stats().layerCopies, 7);
}

INSTANTIATE_TEST_SUITE_P(Devices, RenderCacheTest, ::testing::Values("phone", "tablet"));

// One face serves every size of a font file: after other sizes and fonts it measures a text
// exactly as a face freshly opened at that size does.
TEST(RenderFonts, ASharedFaceMeasuresEverySizeAsAFreshOne) {
    const std::string text = "My Wellbeing";
    struct Case {
        const char* font;
        float size;
    };
    const Case cases[] = {{"Roboto-Regular.ttf", 17},
                          {"Roboto-Regular.ttf", 40},
                          {"Roboto-LightItalic.ttf", 17},
                          {"Roboto-Regular.ttf", 9.5f}};
    std::vector<float> fresh;
    std::vector<display::FontMetrics> freshMetrics;
    for (const Case& c : cases) {
        display::closeFonts();
        fresh.push_back(display::measureText(c.font, c.size, text));
        freshMetrics.push_back(display::fontMetrics(c.font, c.size));
    }
    display::closeFonts();
    for (int round = 0; round < 2; ++round)
        for (size_t i = 0; i < std::size(cases); ++i) {
            SCOPED_TRACE(std::string(cases[i].font) + " " + std::to_string(cases[i].size));
            EXPECT_EQ(display::measureText(cases[i].font, cases[i].size, text), fresh[i]);
            auto m = display::fontMetrics(cases[i].font, cases[i].size);
            EXPECT_EQ(m.lineHeight, freshMetrics[i].lineHeight);
            EXPECT_EQ(m.ascent, freshMetrics[i].ascent);
        }
    EXPECT_NE(fresh[0], fresh[1]);
    display::closeFonts();
}

TEST(RenderVariants, ScaleFactorPicksTheFile) {
    std::string savedRoot = system::assetRoot();
    fs::path dir = fs::temp_directory_path() / ("brivolen-variants-" + std::to_string(getpid()));
    writePng(dir / "images/dot.png", 4, 4, green, green, 4);
    writePng(dir / "images/dot@2x.png", 8, 8, blue, blue, 8);
    writePng(dir / "images/dot@4x.png", 16, 16, red, red, 16);
    writePng(dir / "images/only.png", 4, 4, green, green, 4);
    system::setAssetRoot(dir.string());
    struct Case {
        int w, h;
        const char* file;
        Rgb want;
    };
    // 320x480 is scale 1, 640x960 scale 2, 1280x1920 scale 4; a file without variants is used
    // as it is at every scale.
    for (Case c :
         {Case{320, 480, "images/dot.png", green}, Case{640, 960, "images/dot.png", blue},
          Case{1280, 1920, "images/dot.png", red}, Case{1280, 1920, "images/only.png", green}}) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " " + c.file);
        core::VirtualClock clock;
        auto device = *system::presetProfile("phone");
        device.pixelWidth = c.w;
        device.pixelHeight = c.h;
        Engine e(clock, device);
        display::newImageRect(&e.stage, c.file, 40, 40)->x = 100;
        render::Offscreen off(c.w, c.h);
        off.draw(e);
        auto p =
            off.pixel(static_cast<int>(100 * e.display.scale), static_cast<int>(e.display.scale));
        EXPECT_TRUE(near(p, c.want));
    }
    system::setAssetRoot(savedRoot);
    fs::remove_all(dir);
}

}  // namespace

// What the renderer and the careful loop that its frames are held to leave out: only what no
// pixel shows.
TEST(LeaveOutUnseen, OnlyWhatIsOffTheTargetOrCoveredWholeByALaterOpaqueFill) {
    using render::DrawOp;
    auto fill = [](float x, float y, float w, float h, Uint8 alpha = 255) {
        DrawOp op;
        op.kind = DrawOp::Kind::fill;
        op.dest = {x, y, w, h};
        op.color = {10, 20, 30, alpha};
        op.blend = alpha == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND;
        return op;
    };
    render::DrawList list;
    list.width = 100;
    list.height = 100;
    list.ops = {
        fill(10, 10, 20, 20),       // under the opaque panel below: left out
        fill(30, 30, 60, 60),       // only partly under it: kept
        fill(150, 10, 20, 20),      // off the target: left out
        fill(0, 0, 100, 100, 128),  // a translucent shade hides nothing
        fill(5, 5, 40, 40),         // the opaque panel
        fill(20, 20, 5, 5),         // drawn after it: kept
    };
    DrawOp clippedAway = fill(60, 60, 10, 10);
    clippedAway.clipped = true;
    clippedAway.clip = {0, 0, 30, 30};  // outside its own clip: left out
    list.ops.push_back(clippedAway);
    render::Renderer::leaveOutUnseen(list);
    std::vector<bool> skipped;
    for (const auto& op : list.ops) skipped.push_back(op.skip);
    EXPECT_EQ(skipped, (std::vector<bool>{true, false, true, false, false, false, true}));
}
