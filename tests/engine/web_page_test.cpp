// The web host's rules that need no browser: the page address's options, the device a viewport
// makes, the one tap a touch and its echoed mouse event make, and a script that pauses where
// the page's clock is real.
#include <gtest/gtest.h>

#include "engine/host/Script.hpp"
#include "engine/host/headless/HeadlessHost.hpp"
#include "engine/host/web/Page.hpp"

using namespace engine;
using namespace engine::host::web;

TEST(WebPage, OptionsReadAsTheDriverReadsThem) {
    auto o = readPageOptions(
        "?now=2026-03-14%2010:00&clock=virtual&seed=7&set=backendBaseUrl=http%3A%2F%2F127.0.0.1"
        "%3A8080%2Ftovik%2F&set=trustWebsite=x&device=tablet&v=3");
    EXPECT_TRUE(o.errors.empty());
    std::time_t expected;
    ASSERT_TRUE(host::parseLocalTime("2026-03-14 10:00", expected));
    EXPECT_EQ(o.now, expected);
    EXPECT_TRUE(o.virtualClock);
    EXPECT_EQ(o.seed, 7u);
    EXPECT_EQ(o.settings.at("backendBaseUrl"), "http://127.0.0.1:8080/tovik/");
    EXPECT_EQ(o.settings.at("trustWebsite"), "x");
    EXPECT_EQ(o.device, "tablet");

    // "+" is a space as a form writes it; an empty query is no options at all.
    EXPECT_EQ(readPageOptions("now=2026-03-14+10:00").now, expected);
    auto none = readPageOptions("");
    EXPECT_FALSE(none.now || none.seed || none.device || none.virtualClock);
}

TEST(WebPage, BadOptionsAreLeftOutAndSaidOnce) {
    struct Case {
        const char* query;
        const char* saying;
    };
    const Case cases[] = {
        {"now=2025-02-31%2010:00", "now takes"}, {"seed=-1", "seed takes"},
        {"seed=99999999999", "seed takes"},      {"set=novalue", "set takes"},
        {"device=watch", "unknown device"},      {"clock=fast", "clock takes"},
    };
    for (const auto& c : cases) {
        auto o = readPageOptions(c.query);
        ASSERT_EQ(o.errors.size(), 1u) << c.query;
        EXPECT_NE(o.errors[0].find(c.saying), std::string::npos) << o.errors[0];
        EXPECT_FALSE(o.now || o.seed || o.device) << c.query;
        EXPECT_TRUE(o.settings.empty()) << c.query;
    }
}

TEST(WebPage, ViewportMakesThePhoneOrTablet) {
    struct Case {
        Viewport view;
        const char* model;
        const char* hardware;
        int pixelWidth, pixelHeight;
        float insetTop, insetBottom;
    };
    const Case cases[] = {
        // A phone at 3x with a notch: insets in content units (about 320 across 390 CSS
        // pixels; the letterbox of the content's whole units makes the rest).
        {{390, 844, 3, 47, 0, 34, 0},
         "iPhone",
         "iPhone10,3",
         1170,
         2532,
         47 * 320.f / 390,
         34 * 320.f / 390},
        {{375, 667, 2, 0, 0, 0, 0}, "iPhone", "iPhone8,1", 750, 1334, 0, 0},
        {{768, 1024, 2, 0, 0, 0, 0}, "iPad", "iPad6,11", 1536, 2048, 0, 0},
        // Turned on its side a tablet stays a tablet; a phone's short side decides.
        {{1024, 768, 2, 0, 0, 0, 0}, "iPad", "iPad6,11", 2048, 1536, 0, 0},
        {{599, 900, 1, 0, 0, 0, 0}, "iPhone", "iPhone8,1", 599, 900, 0, 0},
    };
    for (const auto& c : cases) {
        auto d = profileFromViewport(c.view);
        SCOPED_TRACE(testing::Message() << c.view.width << "x" << c.view.height);
        EXPECT_EQ(d.model, c.model);
        EXPECT_EQ(d.hardware, c.hardware);
        EXPECT_EQ(d.platformName, system::webPlatformName);
        EXPECT_EQ(d.pixelWidth, c.pixelWidth);
        EXPECT_EQ(d.pixelHeight, c.pixelHeight);
        EXPECT_NEAR(d.insetTop.value_or(-1), c.insetTop, 0.05);
        EXPECT_NEAR(d.insetBottom.value_or(-1), c.insetBottom, 0.05);
    }
}

TEST(WebPage, ATouchIsOneTapAndItsEchoesAreDropped) {
    using P = PointerFilter::Phase;
    PointerFilter f;
    // The finger, then SDL's mouse made from it, then the browser's own compatibility mouse.
    EXPECT_TRUE(f.finger(P::down, 1, 1000));
    EXPECT_FALSE(f.mouse(P::down, true, 1000));
    EXPECT_FALSE(f.finger(P::down, 2, 1010));  // a second finger is not followed
    EXPECT_FALSE(f.finger(P::move, 2, 1020));
    EXPECT_TRUE(f.finger(P::move, 1, 1020));
    EXPECT_TRUE(f.finger(P::up, 1, 1100));
    EXPECT_FALSE(f.mouse(P::down, false, 1150));
    EXPECT_FALSE(f.mouse(P::up, false, 1160));
    EXPECT_FALSE(f.isDown());
    // A real mouse, long after the last touch, is the finger.
    EXPECT_TRUE(f.mouse(P::down, false, 1100 + PointerFilter::echoMs));
    EXPECT_TRUE(f.mouse(P::move, false, 2000));
    EXPECT_FALSE(f.finger(P::down, 3, 2000));  // nor does a touch cut into a mouse press
    EXPECT_TRUE(f.mouse(P::up, false, 2100));
}

namespace {

// A host whose clock is real: a wait is left to the caller, the rest runs on a headless host.
class PausingHost final : public host::ScriptHost {
  public:
    PausingHost() : host_(*system::presetProfile("phone"), 0, 1) {}
    Engine& engine() override { return host_.engine(); }
    void step() override { host_.step(); }
    bool wait(double) override { return false; }
    void press(float x, float y) override { host_.press(x, y); }
    void move(float x, float y) override { host_.move(x, y); }
    void release(float x, float y) override { host_.release(x, y); }
    void write(const std::string& text) override { written += text; }
    std::string written;

  private:
    host::headless::HeadlessHost host_;
};

}  // namespace

TEST(WebPage, AScriptPausesOnARealWaitAndGoesOn) {
    PausingHost page;
    host::Script script(page);
    EXPECT_EQ(script.run("wait 250"), 250);
    EXPECT_EQ(script.run("scene"), 0);
    EXPECT_EQ(page.written, "scene: \n");
    EXPECT_THROW(script.run("wait soon"), host::ScriptError);
    EXPECT_THROW(script.run("shot /tmp/x.png"), host::ScriptError);  // no renderer here
}
