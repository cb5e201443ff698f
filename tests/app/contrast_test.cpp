// Every text the app shows is readable: on every registered screen (opened as home and the side
// menu open it) and in the states a user reaches from them, on every device profile, each
// shown text's colour is measured against the pixels drawn behind it.
//
// The screen is drawn twice, once as it is and once with every text hidden; the pixels that
// differ are the glyphs a user sees, and the second picture holds what lies behind them. A text
// that is covered or clipped away differs nowhere and is not checked.
#include "engine/display/Contrast.hpp"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <sstream>

#include "app/config.hpp"
#include "app/helpers/accessibility.hpp"
#include "app/helpers/frame.hpp"
#include "app/helpers/stores.hpp"
#include "engine/render/Renderer.hpp"
#include "plan_fixture.hpp"
#include "shell_fixture.hpp"

namespace {

using engine::display::Color;
using engine::display::Text;
using shelltest::AppRun;
using shelltest::TempDir;

const char* const devices[] = {"phone", "notch", "tablet", "android"};

std::vector<std::uint32_t> pixels(engine::render::Offscreen& off) {
    SDL_Surface* s = off.surface();
    std::vector<std::uint32_t> out(static_cast<size_t>(s->w) * static_cast<size_t>(s->h));
    SDL_LockSurface(s);
    for (int y = 0; y < s->h; ++y)
        std::memcpy(&out[static_cast<size_t>(y) * static_cast<size_t>(s->w)],
                    static_cast<const std::uint8_t*>(s->pixels) + y * s->pitch,
                    static_cast<size_t>(s->w) * 4);
    SDL_UnlockSurface(s);
    return out;
}

Color colorOf(std::uint32_t argb) {
    return {static_cast<float>((argb >> 16) & 255) / 255,
            static_cast<float>((argb >> 8) & 255) / 255, static_cast<float>(argb & 255) / 255, 1};
}

std::string hex(const Color& c) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "#%02X%02X%02X", static_cast<int>(std::lround(c.r * 255)),
                  static_cast<int>(std::lround(c.g * 255)),
                  static_cast<int>(std::lround(c.b * 255)));
    return buf;
}

/// The part of an object's bounds that the containers it lies in let through.
engine::display::Bounds visibleBox(const engine::display::Object& o) {
    auto b = o.contentBounds();
    for (auto* p = o.parent(); p; p = p->parent()) {
        if (p->kind() != engine::display::Kind::container) continue;
        auto c = p->contentBounds();
        b = {std::max(b.xMin, c.xMin), std::max(b.yMin, c.yMin), std::min(b.xMax, c.xMax),
             std::min(b.yMax, c.yMax)};
    }
    return b;
}

/// True when a see-through shape drawn after the text lies over most of it: the text belongs to
/// a screen that a cover has put out of use (the calendar behind its reminder editor).
bool coveredByTranslucent(const Text& t, const std::vector<engine::display::Object*>& order) {
    auto it = std::find(order.begin(), order.end(), &t);
    auto b = visibleBox(t);
    float area = b.width() * b.height();
    for (++it; it != order.end(); ++it) {
        auto& o = **it;
        if (o.kind() != engine::display::Kind::rect && o.kind() != engine::display::Kind::image)
            continue;
        float a = o.fill.a * o.worldAlpha();
        if (a <= 0 || a >= 1) continue;
        auto c = visibleBox(o);
        float w = std::min(b.xMax, c.xMax) - std::max(b.xMin, c.xMin);
        float h = std::min(b.yMax, c.yMax) - std::max(b.yMin, c.yMin);
        if (w > 0 && h > 0 && w * h * 2 > area) return true;
    }
    return false;
}

struct Reading {
    std::string text;
    Color fg, bg;
    float ratio = 21, needed = 4.5;
};

/// The lowest-contrast backdrop of each shown text. Backdrop colours under less than a tenth
/// of a text's glyphs (the antialiased rim of a button beneath) are left out.
std::vector<Reading> readTexts(engine::Engine& e) {
    // Everything shown, in drawing order; texts apart.
    std::vector<engine::display::Object*> order;
    std::vector<Text*> texts;
    auto collect = [&](engine::display::Object& o, int) {
        if (!o.isShown()) return;
        order.push_back(&o);
        if (o.kind() == engine::display::Kind::text) texts.push_back(static_cast<Text*>(&o));
    };
    engine::display::walk(e.stage, collect);
    engine::display::walk(e.overlay, collect);

    engine::render::Offscreen off(e.display.pixelWidth, e.display.pixelHeight);
    off.draw(e);
    auto drawn = pixels(off);
    for (auto* t : texts) t->isVisible = false;
    off.draw(e);
    auto behind = pixels(off);
    for (auto* t : texts) t->isVisible = true;

    const int w = off.width(), h = off.height();
    const auto& view = e.display;
    std::vector<Reading> out;
    for (auto* t : texts) {
        auto b = visibleBox(*t);
        if (b.width() <= 0 || b.height() <= 0 || coveredByTranslucent(*t, order)) continue;
        int x0 = std::max(0, static_cast<int>(std::floor(b.xMin * view.scale + view.offsetX)));
        int y0 = std::max(0, static_cast<int>(std::floor(b.yMin * view.scale + view.offsetY)));
        int x1 = std::min(w, static_cast<int>(std::ceil(b.xMax * view.scale + view.offsetX)));
        int y1 = std::min(h, static_cast<int>(std::ceil(b.yMax * view.scale + view.offsetY)));
        std::map<std::uint32_t, int> backdrops;
        int glyphs = 0;
        // Where a text drawn later overlaps this one, its glyphs cannot be told apart from
        // this one's: those pixels are left to it.
        std::vector<engine::display::Bounds> later;
        for (auto it = std::find(texts.begin(), texts.end(), t) + 1; it != texts.end(); ++it)
            later.push_back(visibleBox(**it));
        auto inLater = [&](int x, int y) {
            float cx = (static_cast<float>(x) + 0.5f - view.offsetX) / view.scale;
            float cy = (static_cast<float>(y) + 0.5f - view.offsetY) / view.scale;
            for (auto& o : later)
                if (o.contains(cx, cy)) return true;
            return false;
        };
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                size_t i = static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x);
                if (drawn[i] == behind[i] || inLater(x, y)) continue;
                ++backdrops[behind[i] & 0xFFFFFF];
                ++glyphs;
            }
        if (glyphs == 0) continue;
        auto m = t->worldTransform();
        float size = t->size() * std::sqrt(std::fabs(m.a * m.d - m.b * m.c));
        Reading r{
            t->text(), {}, {}, 99, engine::display::neededContrast(size, t->font() == app::bold)};
        for (auto [argb, n] : backdrops) {
            if (n * 10 < glyphs) continue;
            Color bg = colorOf(argb);
            Color fg = engine::display::over(t->fill, t->fill.a * t->worldAlpha(), bg);
            float ratio = engine::display::contrastRatio(fg, bg);
            if (ratio < r.ratio) r.fg = fg, r.bg = bg, r.ratio = ratio;
        }
        // A text shown at half opacity or less is a control that cannot be used yet ("View
        // Day" before a day is picked); it needs no contrast until it can.
        if (t->fill.a * t->worldAlpha() <= 0.5f) continue;
        if (r.ratio < 99) out.push_back(r);
    }
    return out;
}

struct Lowest {
    std::map<std::string, float> byScreen;
    ~Lowest() {
        if (!std::getenv("BRIVOLEN_CONTRAST_TABLE")) return;
        for (auto& [screen, ratio] : byScreen)
            std::printf("contrast %-40s %5.2f\n", screen.c_str(), ratio);
    }
};
Lowest lowest;

/// Fails for every text below the ratio it needs, naming the screen, the text and the colours.
void expectReadable(AppRun& run, const std::string& screen, const std::string& device) {
    std::string name = screen + " [" + device + "]";
    float low = 99;
    for (auto& r : readTexts(run.engine())) {
        low = std::min(low, r.ratio);
        char ratio[32];
        std::snprintf(ratio, sizeof ratio, "%.2f:1, needs %.1f:1", r.ratio, r.needed);
        EXPECT_GE(r.ratio, r.needed) << name << ": \"" << r.text << "\" " << hex(r.fg) << " on "
                                     << hex(r.bg) << " is " << ratio;
    }
    auto& entry = lowest.byScreen[name];
    entry = entry == 0 ? low : std::min(entry, low);
}

void open(AppRun& run, const std::string& key, int index) {
    // Going to the shown screen does nothing: step aside first.
    if (run.current() == key)
        app::openNamedScreen(run.engine(), key == "home" ? "about" : "home",
                             engine::scene::Effect::none, 0, {}, 0);
    run.host->advance(100);
    app::openNamedScreen(run.engine(), key, engine::scene::Effect::none, index, {}, 0);
    run.host->advance(3000);
}

/// The indices a screen is opened with: 0, and each topic whose screen it is; a help topic's
/// screens ("help.body", ...) are opened for every topic whose hub is the help menu.
std::vector<int> indicesOf(const std::string& key) {
    std::vector<int> out{0};
    const auto& topics = app::utilities::menuInfo();
    const std::string hub = key.rfind("help.", 0) == 0 ? "help_menu" : key;
    for (size_t i = 0; i < topics.size(); ++i)
        if (topics[i].sceneName == hub) out.push_back(static_cast<int>(i) + 1);
    return out;
}

TEST(Contrast, EveryTextOnEveryRegisteredScreenIsReadable) {
    for (const char* device : devices) {
        SCOPED_TRACE(device);
        TempDir docs;
        AppRun run(docs.path, device, true);
        run.host->advance(500);
        app::stores::setTutorialShown();
        for (const auto& screen : app::scenes::all()) {
            const std::string key = screen.key.str();
            if (key == "splash") continue;  // its own test below: it moves on by itself
            for (int index : indicesOf(key)) {
                open(run, key, index);
                if (run.current() != key) continue;  // a screen that passes straight on
                expectReadable(run, key + " " + std::to_string(index), device);
            }
        }
    }
}

TEST(Contrast, TheSplashAndTheStatesReachedByTouchAreReadable) {
    for (const char* device : devices) {
        SCOPED_TRACE(device);
        TempDir docs;
        AppRun run(docs.path, device, false);
        run.host->advance(2800);  // every text in, before it moves on
        ASSERT_EQ(run.current(), "splash");
        expectReadable(run, "splash", device);
        run.host->advance(3000);

        ASSERT_TRUE(run.tapId("menu"));
        run.host->advance(1000);
        expectReadable(run, "home side menu", device);
        run.tapMenuItem("Home");
        run.host->advance(1000);

        open(run, "wellbeing", 1);
        expectReadable(run, "wellbeing tour", device);
        app::stores::setTutorialShown();
        open(run, "wellbeing", 1);
        ASSERT_TRUE(run.tapId("preview1"));
        run.host->advance(500);
        expectReadable(run, "wellbeing prompt editor", device);

        open(run, "calendar", 1);
        ASSERT_TRUE(run.tapText("14"));
        run.host->advance(300);
        ASSERT_TRUE(run.tapText("View Day"));
        run.host->advance(600);
        expectReadable(run, "calendar day view", device);
        open(run, "calendar", 1);
        ASSERT_TRUE(run.tapText("20"));
        run.host->advance(300);
        ASSERT_TRUE(run.tapId("reminder"));
        run.host->advance(600);
        expectReadable(run, "calendar reminder editor", device);
        ASSERT_TRUE(run.tapId("save"));
        run.host->advance(600);
        ASSERT_TRUE(run.tapText("20"));
        run.host->advance(300);
        ASSERT_TRUE(run.tapText("View Day"));
        run.host->advance(600);
        expectReadable(run, "calendar day with a reminder", device);
        open(run, "calendaripad", 1);
        ASSERT_TRUE(run.tapId("day-1-20"));
        run.host->advance(300);
        ASSERT_TRUE(run.tapId("reminder"));
        run.host->advance(600);
        expectReadable(run, "tablet calendar reminder editor", device);
        ASSERT_TRUE(run.tapId("save"));
        run.host->advance(600);
        ASSERT_TRUE(run.tapId("day-1-20"));
        run.host->advance(300);
        ASSERT_TRUE(run.tapText("View Day"));
        run.host->advance(600);
        expectReadable(run, "tablet calendar day with a reminder", device);

        open(run, "safetyPlan", 5);
        ASSERT_TRUE(run.tapId("start"));
        run.host->advance(300);
        expectReadable(run, "safety plan sections", device);
        ASSERT_TRUE(run.tapId("add1"));
        run.host->advance(300);
        expectReadable(run, "safety plan editor", device);

        open(run, "wellbeingMusic", 1);
        ASSERT_TRUE(run.tapText("[ Tap to Start Unwinding ]"));
        run.host->advance(600);
        ASSERT_TRUE(run.tapId("shuffle"));
        run.host->advance(100);
        expectReadable(run, "wellbeingMusic controls", device);
        open(run, "gameMenu", 0);
        ASSERT_TRUE(run.tapId("how"));
        run.host->advance(100);
        expectReadable(run, "game menu how-to panel", device);
        open(run, "game", 0);
        run.host->advance(3000);  // left alone, the snake has reached the bottom wall
        expectReadable(run, "game over", device);
        ASSERT_TRUE(run.tapId("retry"));
        ASSERT_TRUE(run.tapId("pause"));
        run.host->advance(100);
        expectReadable(run, "game paused", device);
        open(run, "gameScore", 0);
        expectReadable(run, "high scores with a game", device);
    }
}

// At the largest text the safety plan's introduction, a filled plan screenful by screenful and
// its editor are as readable as at the usual size.
TEST(Contrast, TheSafetyPlanAtTheLargestTextIsReadable) {
    for (const char* device : devices) {
        SCOPED_TRACE(device);
        TempDir docs;
        AppRun run(docs.path, device, true);
        run.host->advance(500);
        ASSERT_TRUE(app::accessibility::setTextSize(200));
        open(run, "safetyPlan", 5);
        expectReadable(run, "safety plan introduction at 200 %", device);
        ASSERT_TRUE(app::stores::saveSafetyPlan(plantest::fullPlan));
        open(run, "safetyPlan", 5);
        plantest::eachScreenful(run, [&](const std::string& place) {
            expectReadable(run, "safety plan at 200 %, " + place, device);
        });
        plantest::tapInSight(run, "entry4.1");
        expectReadable(run, "safety plan editor at 200 %", device);
    }
}

TEST(Contrast, RatiosAndDarkenedTextFollowTheReadabilityRule) {
    using engine::display::contrastRatio;
    using engine::display::darkenedFor;
    const Color white{1, 1, 1, 1}, black{0, 0, 0, 1}, teal{24 / 255.f, 161 / 255.f, 154 / 255.f, 1};
    EXPECT_NEAR(contrastRatio(black, white), 21, 0.01);
    EXPECT_NEAR(contrastRatio(white, black), 21, 0.01);
    EXPECT_NEAR(contrastRatio(teal, white), 3.17, 0.02);
    const Color pale{232 / 255.f, 246 / 255.f, 245 / 255.f, 1};
    for (float needed : {3.0f, 4.5f}) {
        Color dark = darkenedFor(teal, pale, needed);
        float ratio = contrastRatio(dark, pale);
        EXPECT_GE(ratio, needed);
        EXPECT_LT(ratio, needed + 0.15f) << "darker than it needs to be";
        // Same hue: the channels keep their proportions.
        EXPECT_NEAR(dark.g / dark.r, teal.g / teal.r, 1e-3);
        EXPECT_NEAR(dark.b / dark.g, teal.b / teal.g, 1e-3);
    }
    Color ok{0.1f, 0.1f, 0.1f, 1};
    EXPECT_EQ(darkenedFor(ok, white, 4.5f).r, ok.r) << "a passing colour is left alone";
    EXPECT_EQ(engine::display::neededContrast(17.9f, false), 4.5f);
    EXPECT_EQ(engine::display::neededContrast(18, false), 3.0f);
    EXPECT_EQ(engine::display::neededContrast(14, true), 3.0f);
    EXPECT_EQ(engine::display::neededContrast(13.5f, true), 4.5f);
}

}  // namespace
