// The reading screens at the larger text sizes: on every device profile their texts wrap
// inside the screen, none lies over another or under the bars, and what reaches below the
// bottom bar can be scrolled into view.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>

#include "app/helpers/accessibility.hpp"
#include "app/helpers/navigation.hpp"
#include "app/helpers/utilities.hpp"
#include "engine/native/Natives.hpp"
#include "engine/widget/ScrollView.hpp"
#include "plan_fixture.hpp"
#include "shell_fixture.hpp"

using namespace shelltest;
namespace ax = app::accessibility;
namespace display = engine::display;

namespace {

struct Opening {
    app::ScreenKey key;
    int index = 0;
    engine::scene::Params extra;
    /// What the screen finds stored when it opens, and the touches that lead on from what it
    /// shows first to the state to check; either may be empty.
    std::function<void()> stored;
    std::function<void(AppRun&)> then;
    std::string state;
    std::string name() const {
        std::string n = key.str() + " " + std::to_string(index);
        for (auto& [k, v] : extra.values) n += " " + k + "=" + v;
        return state.empty() ? n : n + " " + state;
    }
};

const engine::widget::ScrollView* scrollOf(const display::Object& o) {
    for (auto* p = o.parent(); p; p = p->parent())
        if (auto* s = dynamic_cast<const engine::widget::ScrollView*>(p)) return s;
    return nullptr;
}

// The safety plan as it first opens, filled, and with a person's entry in its editor.
std::vector<Opening> safetyPlanStates() {
    using app::scenes::safetyPlanKey;
    auto empty = [] { ASSERT_TRUE(app::stores::saveSafetyPlan({})); };
    auto filled = [] { ASSERT_TRUE(app::stores::saveSafetyPlan(plantest::fullPlan)); };
    return {{safetyPlanKey, 5, {}, empty, {}, "introduction"},
            {safetyPlanKey, 5, {}, filled, {}, "filled"},
            {safetyPlanKey,
             5,
             {},
             filled,
             [](AppRun& run) { plantest::tapInSight(run, "entry4.1"); },
             "editor"},
            {safetyPlanKey,
             5,
             {},
             filled,
             [](AppRun& run) { plantest::tapInSight(run, "add7"); },
             "new entry"}};
}

// Every reading screen with every topic and body area the content has.
std::vector<Opening> readingScreens() {
    using namespace app::scenes;
    std::vector<Opening> out{{aboutKey},      {crisisKey, 5}, {crisiscardKey, 5},
                             {ferrowdaleKey}, {registerKey},  {feedbackKey}};
    const auto& topics = app::utilities::menuInfo();
    for (int t = 1; t <= static_cast<int>(topics.size()); ++t) {
        if (topics[static_cast<size_t>(t - 1)].sceneName != "help_menu") continue;
        for (auto key : {helpMenuKey, helpSelfHelpKey, helpBodyKey, helpStepsKey})
            out.push_back({key, t});
        const auto n = app::utilities::topic(t)->body.size();
        for (size_t a = 1; a <= n; ++a)
            out.push_back(
                {helpBodyAreaKey, t, engine::scene::Params{}.set("bodyArea", static_cast<int>(a))});
    }
    for (auto& o : safetyPlanStates()) out.push_back(std::move(o));
    return out;
}

// One line of a text as it stands on screen.
struct LineBox {
    const display::Text* text;
    display::Bounds box;
};

std::vector<LineBox> lineBoxes(const display::Text& t) {
    std::vector<LineBox> out;
    const display::Bounds b = t.contentBounds();
    const float scale = (b.yMax - b.yMin) / std::max(1.0f, t.height());
    float y = b.yMin;
    for (const auto& line : t.lines()) {
        const float w = line.width * scale;
        float x = b.xMin;
        if (t.align() == display::Align::center) x = (b.xMin + b.xMax - w) / 2;
        if (t.align() == display::Align::right) x = b.xMax - w;
        if (!line.text.empty()) out.push_back({&t, {x, y, x + w, y + t.lineHeight() * scale}});
        y += t.lineHeight() * scale;
    }
    return out;
}

bool overlaps(const display::Bounds& a, const display::Bounds& b) {
    constexpr float slack = 0.5f;
    return a.xMin < b.xMax - slack && b.xMin < a.xMax - slack && a.yMin < b.yMax - slack &&
           b.yMin < a.yMax - slack;
}

// The bottom bar's top edge: where the rectangle the Back button stands on begins.
float bottomBarTop(AppRun& run) {
    auto back = run.host->findId("back");
    if (back.empty() || !back.back().object->parent()) return app::contentHeight;
    return back.back().object->parent()->children().front()->contentBounds().yMin;
}

// What is wrong with the texts on screen, one line each; empty when all is well.
std::vector<std::string> textFaults(AppRun& run) {
    std::vector<std::string> faults;
    const float w = app::contentWidth, top = app::headerHeightSafe, barTop = bottomBarTop(run);
    std::vector<LineBox> lines;
    std::map<const engine::widget::ScrollView*, float> lowest;
    // A field's own text runs on sideways inside the field, which clips it: the field itself
    // is checked with the natives.
    std::vector<const display::Object*> fields;
    for (const auto& n : engine::native::nativeObjects(run.engine())) fields.push_back(&n->view());
    auto inField = [&](const display::Object& o) {
        for (auto* p = o.parent(); p; p = p->parent())
            if (std::find(fields.begin(), fields.end(), p) != fields.end()) return true;
        return false;
    };
    for (const auto& f : run.host->shown()) {
        auto* t = dynamic_cast<const display::Text*>(f.object);
        if (!t || t->text().empty() || inField(*t)) continue;
        const display::Bounds b = t->contentBounds();
        const std::string what = "\"" + t->text().substr(0, 40) + "\"";
        auto* scroll = scrollOf(*t);
        // The header's title and the bottom bar's Back stand in the bars themselves.
        const bool inBars = !scroll && (b.yMax <= top + 0.5f || b.yMin >= barTop - 0.5f);
        for (const LineBox& l : lineBoxes(*t)) {
            if (l.box.xMin < -0.5f || l.box.xMax > w + 0.5f)
                faults.push_back(what + " runs off the side");
            if (!scroll && !inBars && (l.box.yMin < top - 0.5f || l.box.yMax > barTop + 0.5f))
                faults.push_back(what + " lies under a bar");
            if (scroll) {
                const display::Bounds s = scroll->contentBounds();
                if (l.box.xMin < s.xMin - 0.5f || l.box.xMax > s.xMax + 0.5f)
                    faults.push_back(what + " runs off its scroll view");
            }
            lines.push_back(l);
        }
        if (scroll) {
            // Its bottom as the scroll view's content measures it.
            const float origin =
                const_cast<engine::widget::ScrollView*>(scroll)->content().worldTransform().apply(
                    0, 0)[1];
            lowest[scroll] = std::max(lowest[scroll], b.yMax - origin);
        }
    }
    for (size_t i = 0; i < lines.size(); ++i)
        for (size_t j = i + 1; j < lines.size(); ++j)
            // A scroll view clips what it holds, so only texts of the same layer can meet.
            if (lines[i].text != lines[j].text &&
                scrollOf(*lines[i].text) == scrollOf(*lines[j].text) &&
                overlaps(lines[i].box, lines[j].box))
                faults.push_back("\"" + lines[i].text->text().substr(0, 30) + "\" lies over \"" +
                                 lines[j].text->text().substr(0, 30) + "\"");
    for (auto& [scroll, bottom] : lowest)
        if (scroll->scrollHeight() + 0.5f < bottom)
            faults.push_back("the scroll stops above its last text");
    return faults;
}

// What is wrong with the native fields on screen: one that lies under a bar or over a text
// of the page (a field left at its usual place while the texts flowed down).
std::vector<std::string> nativeFaults(AppRun& run) {
    std::vector<std::string> faults;
    const float top = app::headerHeightSafe, barTop = bottomBarTop(run);
    for (const auto& n : engine::native::nativeObjects(run.engine())) {
        if (!n->isShown()) continue;
        const display::Bounds b = n->bounds();
        if (b.yMin < top - 0.5f || b.yMax > barTop + 0.5f)
            faults.push_back("a field lies under a bar");
        for (const auto& f : run.host->shown()) {
            auto* t = dynamic_cast<const display::Text*>(f.object);
            if (!t || t->text().empty()) continue;
            bool own = false;  // the field's own placeholder and text
            for (auto* p = t->parent(); p && !own; p = p->parent()) own = p == &n->view();
            if (own) continue;
            for (const LineBox& l : lineBoxes(*t)) {
                // Lines scrolled out of sight are clipped away under the bars.
                if (l.box.yMax <= top || l.box.yMin >= barTop) continue;
                if (overlaps(l.box, b))
                    faults.push_back("a field lies over \"" + t->text().substr(0, 30) + "\"");
            }
        }
    }
    return faults;
}

}  // namespace

// The sum of the type sizes of the texts between the bars: how large the page's reading is set.
float typeTotal(AppRun& run) {
    float total = 0;
    const float barTop = bottomBarTop(run);
    for (const auto& f : run.host->shown()) {
        auto* t = dynamic_cast<const display::Text*>(f.object);
        if (!t || t->text().empty()) continue;
        const display::Bounds b = t->contentBounds();
        if (scrollOf(*t) || (b.yMin >= app::headerHeightSafe - 0.5f && b.yMax <= barTop + 0.5f))
            total += t->size();
    }
    return total;
}

TEST(TextSize, ReadingScreensAtLargerSizesWrapScrollAndKeepTextsApart) {
    for (const char* device : {"phone", "notch", "tablet", "android"}) {
        TempDir docs;
        AppRun run(docs.path, device, true);
        auto open = [&](const Opening& o) {
            run.engine().scenes.gotoScene(app::scenes::homeKey.str());
            if (o.stored) o.stored();
            auto params = o.extra;
            params.set("sceneInfoIndex", o.index);
            EXPECT_TRUE(run.engine().scenes.gotoScene(o.key.str(), {.params = params}));
            run.host->advance(100);
            if (o.then) o.then(run);
        };
        for (const Opening& o : readingScreens()) {
            SCOPED_TRACE(std::string(device) + " " + o.name());
            ASSERT_TRUE(ax::setTextSize(100));
            open(o);
            const float usual = typeTotal(run);
            // The sizes between lay their pages out as the largest does, but wrap and break
            // their lines in other places.
            for (int percent : {130, 160, 200}) {
                SCOPED_TRACE(std::to_string(percent) + " %");
                ASSERT_TRUE(ax::setTextSize(percent));
                open(o);
                for (const auto& fault : textFaults(run)) ADD_FAILURE() << fault;
            }
            // The reading is set larger (numbers on artwork, such as a step's cog, keep the
            // artwork's size).
            EXPECT_GE(typeTotal(run), 1.5f * usual);
            for (const auto& fault : nativeFaults(run)) ADD_FAILURE() << fault;
        }
    }
}
