// Every registered screen on every device profile keeps its content between the header and the
// bottom bar: a text, picture or shape of the screen's own that reaches under a bar is hidden
// there (the bars draw above the content), so a person never sees it whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "app/helpers/frame.hpp"
#include "app/helpers/utilities.hpp"
#include "engine/host/Inspect.hpp"
#include "shell_fixture.hpp"

using namespace shelltest;

namespace {

namespace display = engine::display;

// The index a screen is opened with: the first topic whose screen it is (for a topic's help
// screens, the first topic with a help menu), else 0.
int indexFor(const std::string& key) {
    return topicIndexOf(key.rfind("help.", 0) == 0 ? "help_menu" : key);
}

// The openings a screen is walked with: one, or for a body area each of the topic's areas.
std::vector<engine::scene::Params> openingsOf(const std::string& key) {
    if (key != app::scenes::helpBodyAreaKey.name) return {{}};
    std::vector<engine::scene::Params> out;
    for (int area = 1; area <= 6; ++area)
        out.push_back(engine::scene::Params{}.set("bodyArea", area));
    return out;
}

const display::Object* barOf(const display::Object& o) {
    for (const display::Object* p = &o; p; p = p->parent())
        if (p->id == "header" || p->id == "bottomBar") return p;
    return nullptr;
}

// The part of an object's bounds that its clipping containers let through.
display::Bounds clipped(const display::Object& o) {
    display::Bounds b = o.contentBounds();
    for (const display::Group* p = o.parent(); p; p = p->parent())
        if (p->kind() == display::Kind::container) {
            display::Bounds c = p->contentBounds();
            b.xMin = std::max(b.xMin, c.xMin);
            b.yMin = std::max(b.yMin, c.yMin);
            b.xMax = std::min(b.xMax, c.xMax);
            b.yMax = std::min(b.yMax, c.yMax);
        }
    return b;
}

std::string describe(const display::Object& o, const display::Bounds& b) {
    std::ostringstream out;
    if (auto* t = dynamic_cast<const display::Text*>(&o)) out << "text \"" << t->text() << "\" ";
    if (auto* i = dynamic_cast<const display::Image*>(&o)) out << "image " << i->path() << " ";
    if (!o.id.empty()) out << "#" << o.id << " ";
    out << "y " << b.yMin << " to " << b.yMax;
    return out.str();
}

// The objects of the current screen that reach under its header or bottom bar.
std::vector<std::string> underTheBars(engine::Engine& engine) {
    float headerBottom = 0, barTop = engine.stage.contentHeight;
    const float width = engine.stage.contentWidth;
    // A bar reaches as far as what it draws: a control's touch area grown past its edge is no
    // part of the bar's picture.
    float drawnHeaderBottom = 0, drawnBarTop = engine.stage.contentHeight;
    bool headerDrawn = false, barDrawn = false;
    for (const auto& f : engine::host::shownObjects(engine)) {
        if (f.object->id == "header") headerBottom = f.bounds.yMax;
        if (f.object->id == "bottomBar") barTop = f.bounds.yMin;
        const display::Object* bar = barOf(*f.object);
        if (!bar || f.object->kind() == display::Kind::group ||
            f.object->kind() == display::Kind::container)
            continue;
        if (bar->id == "header") {
            drawnHeaderBottom = std::max(drawnHeaderBottom, f.bounds.yMax);
            headerDrawn = true;
        } else {
            drawnBarTop = std::min(drawnBarTop, f.bounds.yMin);
            barDrawn = true;
        }
    }
    if (headerDrawn) headerBottom = drawnHeaderBottom;
    if (barDrawn) barTop = drawnBarTop;
    std::vector<std::string> faults;
    for (const auto& f : engine::host::shownObjects(engine)) {
        const display::Object& o = *f.object;
        // What draws after the bars lies above them and is seen whole (a tour, a panel).
        if (o.id == "header" || o.id == "bottomBar") break;
        if (o.kind() == display::Kind::group || o.kind() == display::Kind::container) continue;
        if (barOf(o) || o.worldAlpha() <= 0) continue;
        // The snake's head ends a game inside the wall it ran into.
        if (o.id == "head") continue;
        display::Bounds b = clipped(o);
        // Off to a side (a page waiting to slide in) or clipped away entirely.
        if (b.xMax <= 0 || b.xMin >= width || b.yMax <= b.yMin || b.xMax <= b.xMin) continue;
        // The screen's own background lies under everything.
        if (b.yMin <= 0.5f && b.yMax >= engine.stage.contentHeight - 0.5f) continue;
        // Half a unit of slack: a line on a whole pixel may touch a bar's edge.
        if (b.yMin < headerBottom - 0.5f || b.yMax > barTop + 0.5f)
            faults.push_back(describe(o, b));
    }
    return faults;
}

}  // namespace

TEST(Screens, EveryScreenKeepsItsContentBetweenTheBarsOnEveryProfile) {
    for (const char* device : {"phone", "notch", "tablet", "android"}) {
        SCOPED_TRACE(device);
        TempDir docs;
        AppRun run(docs.path, device, true);
        run.host->advance(2500);
        for (const auto& screen : app::scenes::all()) {
            const std::string key = screen.key.str();
            for (const auto& params : openingsOf(key)) {
                // From home each time: a screen opened over itself is not made again.
                app::openNamedScreen(run.engine(), app::scenes::homeKey.str(),
                                     engine::scene::Effect::none, 0, {}, 0);
                run.host->advance(100);
                app::openNamedScreen(run.engine(), key, engine::scene::Effect::none, indexFor(key),
                                     params, 0);
                run.host->advance(3000);
                if (run.current() != key) continue;  // a screen that moves straight on (splash)
                for (const auto& fault : underTheBars(run.engine()))
                    ADD_FAILURE() << device << " " << key << ": " << fault;
            }
        }
    }
}
