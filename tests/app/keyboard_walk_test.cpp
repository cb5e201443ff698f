// From home to a saved mood and back by the keyboard alone: Tab to a control, Enter to press
// it, arrows to move the mood, Escape for Back. The focus ring is looked at in the pictures of
// the screens on the way (kept in BRIVOLEN_SHOTS when it is set).
#include <gtest/gtest.h>

#include <cstdlib>
#include <utility>

#include "app/helpers/accessibility.hpp"
#include "app/helpers/navigation.hpp"
#include "app/helpers/stores.hpp"
#include "engine/native/TextInput.hpp"
#include "engine/render/Renderer.hpp"
#include "engine/semantics/Semantics.hpp"
#include "shell_fixture.hpp"

using namespace shelltest;
namespace sem = engine::semantics;
using engine::input::Key;

namespace {

struct KeyWalk {
    AppRun& run;
    int shots = 0;

    void key(Key k, bool shift = false) {
        run.engine().offerHostEvent(engine::input::KeyInput{k, shift});
        run.host->advance(50);
    }
    const sem::Node* focusedNode(const sem::Tree& tree) {
        for (auto& n : tree.nodes)
            if (n.focused) return &n;
        return nullptr;
    }
    // Tabs until the control `name` has the focus; fails when a whole round passes without it.
    bool tabTo(const std::string& name) {
        for (int i = 0; i < 60; ++i) {
            key(Key::tab);
            auto tree = sem::snapshot(run.engine());
            if (auto* n = focusedNode(tree); n && n->name == name) return true;
        }
        ADD_FAILURE() << "no focus reaches \"" << name << "\"\n"
                      << sem::treeText(sem::snapshot(run.engine()));
        return false;
    }
    // Draws the screen and checks the ring around the focused control: dark on its left edge,
    // with the light halo just outside it.
    void lookAtRing(const std::string& what) {
        SCOPED_TRACE(what);
        auto& e = run.engine();
        auto tree = sem::snapshot(e);
        const sem::Node* n = focusedNode(tree);
        ASSERT_NE(n, nullptr);
        engine::render::Offscreen off(e.display.pixelWidth, e.display.pixelHeight);
        ASSERT_TRUE(off.isValid());
        off.draw(e);
        if (const char* dir = std::getenv("BRIVOLEN_SHOTS"))
            off.savePng(std::string(dir) + "/keys" + std::to_string(++shots) + ".png");
        float scale = static_cast<float>(e.display.pixelWidth) / e.stage.contentWidth;
        int y = static_cast<int>((n->bounds.yMin + n->bounds.yMax) / 2 * scale);
        auto at = [&](float contentX) {
            std::uint32_t p = off.pixel(static_cast<int>(contentX * scale), y);
            return std::array<int, 3>{static_cast<int>(p >> 24), static_cast<int>((p >> 16) & 255),
                                      static_cast<int>((p >> 8) & 255)};
        };
        auto band = at(std::max(n->bounds.xMin - 3, 0.5f));
        auto halo = at(std::max(n->bounds.xMin - 5.5f, 0.2f));
        EXPECT_LT(band[0] + band[1] + band[2], 3 * 80) << "the ring's band is dark";
        if (n->bounds.xMin > 6) {
            EXPECT_GT(halo[0] + halo[1] + halo[2], 3 * 200) << "its halo is light";
        }
    }
};

TEST(KeyboardWalk, HomeToASavedMoodAndBackByKeysAlone) {
    TempDir docs;
    AppRun run(docs.path, "phone");
    run.host->advance(6000);
    ASSERT_EQ(run.current(), "home");
    KeyWalk walk{run};

    ASSERT_TRUE(walk.tabTo("My Wellbeing"));
    walk.lookAtRing("home");
    walk.key(Key::enter);
    run.host->advance(1000);
    ASSERT_EQ(run.current(), "wellbeing");
    // The first visit opens the tour over the screen; Escape closes it.
    walk.key(Key::escape);
    run.host->advance(1000);

    ASSERT_TRUE(walk.tabTo("Mood"));
    walk.lookAtRing("the mood slider");
    walk.key(Key::left);  // from so-so down to sad
    run.host->advance(400);
    walk.key(Key::left);  // already at the end: stays
    run.host->advance(400);
    EXPECT_EQ(walk.focusedNode(sem::snapshot(run.engine()))->value, "Sad");

    ASSERT_TRUE(walk.tabTo("Save to Calendar"));
    walk.lookAtRing("save");
    walk.key(Key::enter);
    run.host->advance(500);
    ASSERT_EQ(run.engine().alerts.standing().size(), 1u);
    EXPECT_EQ(run.engine().alerts.standing().back()->title, "Saved");
    walk.key(Key::enter);
    EXPECT_TRUE(run.engine().alerts.standing().empty());
    const sem::Tree after = sem::snapshot(run.engine());
    const sem::Node* back = walk.focusedNode(after);
    ASSERT_NE(back, nullptr) << "the focus comes back from the alert";
    EXPECT_EQ(back->name, "Save to Calendar");

    auto days = app::stores::readMoodDays({});
    ASSERT_TRUE(days.ok());
    ASSERT_EQ(days->size(), 1u);
    EXPECT_EQ(days->front().mood, app::stores::Mood::sad);

    walk.key(Key::escape);
    run.host->advance(1000);
    EXPECT_EQ(run.current(), "home");
}

}  // namespace

namespace {

TEST(KeyboardWalk, ArrowsTurnPagesAndTheChartsRangeIsATab) {
    TempDir docs;
    AppRun run(docs.path, "phone");
    run.host->advance(6000);
    KeyWalk walk{run};
    app::openNamedScreen(run.engine(), app::scenes::crisiscardKey.str(),
                         engine::scene::Effect::none, 1, {}, 0);
    run.host->advance(1000);
    auto page = [&] {
        for (auto& n : sem::snapshot(run.engine()).nodes)
            if (n.name == "Page") return n.value;
        return std::string("none");
    };
    EXPECT_EQ(page(), "1 of 4");
    walk.key(Key::right);
    run.host->advance(400);
    walk.key(Key::right);
    run.host->advance(400);
    walk.key(Key::left);
    run.host->advance(400);
    EXPECT_EQ(page(), "2 of 4");

    app::openNamedScreen(run.engine(), app::scenes::moodTrendsKey.str(),
                         engine::scene::Effect::none, 1, {}, 0);
    run.host->advance(1000);
    ASSERT_TRUE(walk.tabTo("12 Months"));
    walk.key(Key::space);
    run.host->advance(300);
    std::vector<std::string> selected;
    for (auto& n : sem::snapshot(run.engine()).nodes)
        if (n.role == sem::Role::tab && n.selected) selected.push_back(n.name);
    EXPECT_EQ(selected, std::vector<std::string>{"12 Months"});
}

}  // namespace

// At the largest text the trust's forms reach past the bottom bar, and their fields down there
// are hidden until scrolled to: a screen reader still finds them, and Tab or its focus scrolls
// them into sight and gives them the keyboard.
TEST(KeyboardWalk, AtTheLargestTextFieldsScrolledOutOfSightAreStillReached) {
    TempDir docs;
    AppRun run(docs.path, "phone", true);
    run.host->advance(2500);
    ASSERT_TRUE(app::accessibility::setTextSize(200));
    KeyWalk walk{run};
    for (auto [screen, field] :
         {std::pair{"register", "Email address"}, std::pair{"feedback", "Feedback Comment"}}) {
        SCOPED_TRACE(screen);
        auto open = [&, screen = screen] {
            app::openNamedScreen(run.engine(), "home", engine::scene::Effect::none, 0, {}, 0);
            run.host->advance(500);
            app::openNamedScreen(run.engine(), screen, engine::scene::Effect::none, 0, {}, 0);
            run.host->advance(1500);
        };
        auto reached = [&, field = field] {
            auto* input = engine::native::keyboardFocus();
            ASSERT_NE(input, nullptr);
            EXPECT_EQ(input->placeholder(), field);
            EXPECT_TRUE(input->isShown());
        };
        open();
        const sem::Node* node = nullptr;
        auto tree = sem::snapshot(run.engine());
        for (auto& n : tree.nodes)
            if (n.name == field) node = &n;
        ASSERT_NE(node, nullptr) << sem::treeText(tree);
        EXPECT_GT(node->bounds.yMin, app::contentHeight / 2) << "it stands below the fold";
        ASSERT_TRUE(sem::perform(run.engine(), node->id, sem::Action::focus));
        run.host->advance(50);
        reached();
        open();
        ASSERT_TRUE(walk.tabTo(field));
        reached();
    }
}
