// The cost of drawing one frame of a busy screen at the phone's 750x1334 in the software
// renderer: a header, a scrolling list of 40 rows (card, icon, title, subtitle, divider) in a
// clipping container, rotated badges and a tab bar; 260 objects, 90 of them texts.
//   build/bin/render_frame --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
// With BRIVOLEN_RENDER_SHOT=FILE the screen is also written as a PNG, to look at.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/Engine.hpp"
#include "engine/render/Renderer.hpp"
#include "figure.hpp"

namespace {

using namespace engine;

const char* roman = "HelveticaNeueLTStd-Roman.otf";
const char* bold = "HelveticaNeueLTStd-Bd.otf";

struct BusyScreen {
    core::VirtualClock clock;
    Engine engine{clock, *system::presetProfile("phone")};
    std::shared_ptr<display::Text> clockText;
    std::shared_ptr<display::Group> rows;
    int objects = 0;

    BusyScreen() {
        auto& stage = engine.stage;
        float w = engine.display.contentWidth, h = engine.display.contentHeight;
        auto add = [this](auto ptr) {
            ++objects;
            return ptr;
        };
        add(display::newRect(&stage, w / 2, h / 2, w, h))->fill = {0.91f, 0.96f, 0.96f, 1};
        auto header = add(display::newRect(&stage, w / 2, 22, w, 44));
        header->fill = {0.09f, 0.63f, 0.6f, 1};
        add(display::newText(&stage, "My Wellbeing", w / 2, 22, bold, 20))->fill = {1, 1, 1, 1};
        auto menu = add(display::newImageRect(&stage, "images/menu.png", 30, 30));
        menu->x = 22;
        menu->y = 22;
        clockText = add(display::newText(&stage, "12:00:00", w - 40, 22, roman, 12));

        auto list = add(display::newContainer(&stage, w, h - 44 - 50));
        list->x = w / 2;
        list->y = 44 + (h - 94) / 2;
        rows = add(display::newGroup(list.get()));
        rows->x = -w / 2;  // the container's children sit relative to its centre
        rows->y = -(h - 94) / 2;
        for (int i = 0; i < 40; ++i) {
            float y = 10 + i * 64.0f + 27;
            auto card = add(display::newRect(rows.get(), w / 2, y, w - 20, 54));
            card->fill = {1, 1, 1, 1};
            card->stroke = {0.8f, 0.88f, 0.88f, 1};
            card->strokeWidth = 1;
            auto icon = add(display::newImageRect(
                rows.get(), i % 2 ? "images/help/cog.png" : "images/about.png", 36, 36));
            icon->x = 36;
            icon->y = y;
            icon->fill = {0.4f + 0.015f * i, 0.6f, 0.9f - 0.01f * i, 1};
            add(display::newText(rows.get(), "Entry " + std::to_string(i + 1) + ": feeling calmer",
                                 64, y - 8, bold, 14))
                ->anchorX = 0;
            auto sub = add(display::newText(rows.get(),
                                            "Slept well, walked by the river, tea with a friend",
                                            64, y + 10, roman, 10, 230));
            sub->anchorX = 0;
            sub->fill = {0.4f, 0.4f, 0.4f, 1};
            auto divider = add(display::newLine(rows.get(), 64, y + 24, w - 20, y + 24));
            divider->stroke = {0.85f, 0.9f, 0.9f, 1};
        }
        for (int i = 0; i < 6; ++i) {
            auto badge = add(display::newRect(&stage, 40 + i * 48.0f, h - 80, 24, 24));
            badge->rotation = 15.0f * i;
            badge->fill = {0.9f, 0.5f, 0.2f, 0.8f};
            add(display::newText(&stage, std::to_string(i), 40 + i * 48.0f, h - 80, bold, 12))
                ->fill = {1, 1, 1, 1};
        }
        auto bar = add(display::newRect(&stage, w / 2, h - 25, w, 50));
        bar->fill = {0.09f, 0.63f, 0.6f, 1};
        for (int i = 0; i < 4; ++i) {
            auto tab = add(display::newText(&stage,
                                            i == 0   ? "Home"
                                            : i == 1 ? "Diary"
                                            : i == 2 ? "Relax"
                                                     : "Help",
                                            w * (i + 0.5f) / 4, h - 25, roman, 13));
            tab->fill = {1, 1, 1, 1};
        }
    }
};

void checkLoaded(benchmark::State& state, const render::Renderer& r) {
    if (r.stats().missingImages > 0)
        state.SkipWithError("images are missing: build brivolen_assets");
}

/// An unchanged busy screen redrawn: every texture comes from the caches.
void BM_RenderBusyFrame(benchmark::State& state) {
    BusyScreen screen;
    render::Offscreen off(750, 1334);
    off.draw(screen.engine);
    checkLoaded(state, off.renderer());
    if (const char* shot = std::getenv("BRIVOLEN_RENDER_SHOT")) off.savePng(shot);
    for (auto _ : state) off.draw(screen.engine);
    state.counters["objects"] = screen.objects;
    bench::timeBudget(state, 16.7);
}
BENCHMARK(BM_RenderBusyFrame)->Unit(benchmark::kMillisecond);

/// The same screen while a clock text changes every frame and the list scrolls: one new
/// text raster a frame, the rest cached.
void BM_RenderBusyFrameScrolling(benchmark::State& state) {
    BusyScreen screen;
    render::Offscreen off(750, 1334);
    off.draw(screen.engine);
    checkLoaded(state, off.renderer());
    int frame = 0;
    for (auto _ : state) {
        ++frame;
        screen.clockText->setText("12:" + std::to_string(10 + frame / 60 % 50) + ":" +
                                  std::to_string(10 + frame % 50));
        screen.rows->y =
            -(screen.engine.display.contentHeight - 94) / 2 - static_cast<float>(frame % 300);
        screen.clock.set(frame * 1000.0 / 60);
        off.draw(screen.engine);
    }
    bench::timeBudget(state, 16.7);
}
BENCHMARK(BM_RenderBusyFrameScrolling)->Unit(benchmark::kMillisecond);

/// A `shot` of the busy screen: its pixels written as a PNG file. At the default compression
/// level this took 80 ms; the quickest level packs a screen of flat colours nearly as small.
void BM_SaveShot(benchmark::State& state) {
    BusyScreen screen;
    render::Offscreen off(750, 1334);
    off.draw(screen.engine);
    const std::string path = "/tmp/brivolen-bench-shot.png";
    for (auto _ : state)
        if (!off.savePng(path)) state.SkipWithError("the shot was not written");
    std::remove(path.c_str());
    bench::timeBudget(state, 20);
}
BENCHMARK(BM_SaveShot)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
