// Start-up, the first screen, the frame's presses, the side menu with the loading trampoline,
// and the notification handler, driven through the headless host.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>

#include "app/config.hpp"
#include "app/helpers/frame.hpp"
#include "app/helpers/utilities.hpp"
#include "engine/audio/Audio.hpp"
#include "engine/native/TextInput.hpp"
#include "engine/system/Assets.hpp"
#include "engine/system/Notifications.hpp"
#include "shell_fixture.hpp"

using namespace shelltest;
using engine::scene::Params;

namespace {

// A stand-in help menu: the frame in the topic's colours, recording the topic it was built for.
struct HelpMenuStandIn : engine::scene::Scene {
    // Static because the scene manager builds the scene through a factory and the tests never hold
    // the instance. It outlives a single test and a single device pass, so a test that compares it
    // clears it first.
    static inline std::vector<int> built;
    std::unique_ptr<app::Frame> frame;
    void create(const Params& p) override {
        int index = p.getInt("sceneInfoIndex");
        built.push_back(index);
        frame = std::make_unique<app::Frame>(
            *this, app::FrameDef{
                       .title = "Help", .colors = app::topicColors(index), .backTarget = "home"});
    }
    // Drops the screens hidden behind this one as soon as it is entered. The loading test below
    // expects a hiddenCount of 0 after landing here.
    void enter(const Params&) override { engine::Engine::current().scenes.removeHidden(); }
};

}  // namespace

// The AppRun constructor runs app::start, and the checks then read the app's global layout values.
// Those globals outlive a run, so the phone row after the tablet and android rows also shows that
// a start works them out afresh.
TEST(StartUp, DeviceProfileFollowsModelInsetsAndPreview) {
    struct Case {
        const char* device;
        bool preview;
        const char* platform;
        bool tablet;
        float yTop, yBot, header, navBar, width, height;
    };
    // Bar heights take in the safe insets: on the notch device the header is 44 + 44 = 88 and the
    // navigation bar 44 + 34 = 78. The last row is the first phone with preview on, and only its
    // platform name changes.
    const Case cases[] = {
        {"phone", false, "iOS", false, 0, 0, 44, 44, 320, 570},
        {"notch", false, "iOS", false, 44, 34, 88, 78, 320, 693},
        // A tablet keeps the reported inset in its bar heights while content ignores it.
        {"tablet", false, "iOS", true, 0, 0, 64, 44, 360, 480},
        {"android", false, "Android", false, 0, 0, 44, 44, 320, 712},
        {"phone", true, "simulator", false, 0, 0, 44, 44, 320, 570},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.device) + (c.preview ? " preview" : ""));
        TempDir docs;
        AppRun run(docs.path, c.device, c.preview);
        EXPECT_EQ(app::platform, c.platform);
        EXPECT_EQ(app::isTablet, c.tablet);
        EXPECT_EQ(app::yTopSafe, c.yTop);
        EXPECT_EQ(app::yBotSafe, c.yBot);
        EXPECT_EQ(app::headerHeightSafe, c.header);
        EXPECT_EQ(app::navBarHeightSafe, c.navBar);
        EXPECT_EQ(app::contentWidth, c.width);
        EXPECT_EQ(app::contentHeight, c.height);
        EXPECT_EQ(run.engine().system.badge(), 0);
        EXPECT_EQ(run.engine().audio->reservedChannels(), 3);
    }
}

// The host keeps the phone preset in every case, so only the model and hardware strings can
// account for the differences between rows.
TEST(StartUp, ModelNamesAndStatusBar) {
    struct Case {
        const char* model;
        const char* hardware;
        const char* platform;
        bool tablet;
        engine::system::StatusBar bar;
    };
    using SB = engine::system::StatusBar;
    const Case cases[] = {
        {"iPod touch", "iPod9,1", "iOS", false, SB::hidden},
        // Either spelling is a tablet; only "iP" makes the platform iOS.
        {"ipad", "iPad7,5", "Android", true, SB::hidden},
        {"iPad Pro", "iPad8,1", "iOS", true, SB::hidden},
        {"iPhone", "iPhone10,6", "iOS", false, SB::darkTranslucent},
        {"Galaxy Tab S8", "gts8", "Android", false, SB::hidden},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.model);
        TempDir docs;
        AppRun run(docs.path, "phone", false, false);
        // The run was built with start set to false so that these strings are in place before
        // app::start reads them. Changed afterwards, they would leave the platform and status bar
        // worked out for the preset.
        run.engine().system.device.model = c.model;
        run.engine().system.device.hardware = c.hardware;
        app::start(run.engine(), {});
        EXPECT_EQ(app::platform, c.platform);
        EXPECT_EQ(app::isTablet, c.tablet);
        EXPECT_EQ(run.engine().system.statusBar(), c.bar);
    }
}

TEST(StartUp, SettingsComeFromTheCommandLine) {
    auto s = app::readSettings(
        {{"backendBaseUrl", "http://127.0.0.1:9/x/"}, {"designerDomain", "d.example"}});
    EXPECT_EQ(s.backendBaseUrl, "http://127.0.0.1:9/x/");
    EXPECT_EQ(s.designerDomain, "d.example");
    // A key that is not given keeps its default.
    EXPECT_FALSE(s.trustWebsite.empty());
}

// AppRun hooks onSceneChange before it starts the app, so the list holds every change from the
// first one on. Home as the sole entry shows that the splash was not even passed through.
TEST(StartUp, PreviewOpensHomeAtOnce) {
    TempDir docs;
    AppRun run(docs.path, "phone", true);
    EXPECT_EQ(run.current(), "home");
    EXPECT_EQ(run.scenes, std::vector<std::string>{"home"});
}

// The host's clock is stepped by hand until the splash gives way. The 6000 ms limit in the loop
// makes a splash that never ends fail the next check instead of hanging the test.
TEST(StartUp, SplashFadesToHomeAfterAboutFourSeconds) {
    for (const char* device : {"phone", "tablet"}) {
        SCOPED_TRACE(device);
        TempDir docs;
        AppRun run(docs.path, device);
        EXPECT_EQ(run.current(), "splash");
        // Touches change nothing on the splash.
        run.host->tap(160, 240);
        while (run.current() == "splash" && run.host->now() < 6000) run.host->step();
        EXPECT_EQ(run.current(), "home");
        // Accepts a change between 4100 and 4300 ms on the host's clock.
        EXPECT_NEAR(run.host->now(), 4200, 100);
        // Looked up before any more time passes: the title and the credit must be on the stage at
        // the moment home becomes current. The 400 ms that follow give the fade time to end and
        // the splash time to be removed.
        EXPECT_FALSE(run.host->findText("Brivolen").empty());
        EXPECT_FALSE(run.host->findText("Designed by " + app::settings.designerDomain).empty());
        run.host->advance(400);
        EXPECT_EQ(run.engine().scenes.hiddenCount(), 0u);
        // The cogs stopped turning with the splash, and nothing else of it runs on.
        EXPECT_EQ(run.engine().tweens.active(), 0u);
        EXPECT_EQ(run.engine().timers.active(), 0u);
    }
}

// Measures the grid first, then uses the second tile to try three gestures: a press that slides
// off, a press and release on the caption, and a tap on the icon. Only the last two may open a
// screen.
TEST(Home, TilesFollowTheTopicsInRowsAndOpenTheirScreenWithTheirIndex) {
    for (const char* device : {"phone", "tablet"}) {
        SCOPED_TRACE(device);
        TempDir docs;
        AppRun run(docs.path, device, true);
        const auto& topics = app::utilities::menuInfo();
        ASSERT_EQ(topics.size(), 6u);
        // Six topics make two rows of three on a tablet and three rows of two on a phone.
        const size_t columns = app::isTablet ? 3 : 2;
        std::vector<float> rows, xs;
        for (size_t i = 0; i < topics.size(); ++i) {
            auto icon = run.host->findImage("images/home/" + topics[i].image);
            ASSERT_EQ(icon.size(), 1u) << topics[i].image;
            EXPECT_FLOAT_EQ(icon[0].bounds.width(), app::isTablet ? 55 : 70);
            auto caption = run.host->findText(topics[i].text);
            ASSERT_FALSE(caption.empty());
            EXPECT_NEAR(caption[0].centerY() - icon[0].centerY(), app::isTablet ? 35 : 45, 1);
            // Each row is measured at its first tile and each column in the first row. On a phone
            // that is tiles 0, 2 and 4 for the rows and 0 and 1 for the columns; on a tablet 0 and
            // 3, then 0 to 2.
            if (i % columns == 0) rows.push_back(icon[0].centerY());
            if (i < columns) xs.push_back(icon[0].centerX());
        }
        EXPECT_EQ(rows.size(), app::isTablet ? 2u : 3u);
        EXPECT_NEAR(rows[1] - rows[0], app::isTablet ? 150 : 120, 0.01);
        // The outer columns sit at a quarter and three quarters of the width: 80 and 240 on the
        // 320-unit phone, 90 and 270 on the 360-unit tablet. A tablet's third column lies between
        // them.
        EXPECT_NEAR(xs[0], app::contentWidth / 4, 0.01);
        EXPECT_NEAR(xs.back(), app::contentWidth * 3 / 4, 0.01);

        // Press a tile and slide off it: nothing opens. Release on it: its screen, with its index.
        // The caption is part of the tile: pressing it dims icon and caption alike and opens
        // the same screen.
        HelpMenuStandIn::built.clear();
        run.engine().scenes.registerScene("help_menu",
                                          [] { return std::make_unique<HelpMenuStandIn>(); });
        // These are copies taken while home is showing. Their coordinates serve again after the
        // return to home, but their object pointers are read only before home is first left.
        auto stress = run.host->findImage("images/home/" + topics[1].image)[0];
        auto stressCaption = run.host->findText(topics[1].text)[0];
        run.host->press(stress.centerX(), stress.centerY());
        // The caption belongs to the tile, so the release has to land below the caption, not just
        // below the icon, to count as off it.
        run.host->release(stress.centerX(), stressCaption.bounds.yMax + 20);
        run.host->advance(400);
        EXPECT_EQ(run.current(), "home");
        run.host->press(stressCaption.centerX(), stressCaption.centerY());
        // worldAlpha takes in the alpha of the parents, so the check holds whether the tile dims
        // as a group or piece by piece. The tolerance covers 0.6 stored as a float, which is off
        // by about 2e-8.
        EXPECT_NEAR(stress.object->worldAlpha(), 0.6, 1e-6);
        EXPECT_NEAR(stressCaption.object->worldAlpha(), 0.6, 1e-6);
        run.host->release(stressCaption.centerX(), stressCaption.centerY());
        run.host->advance(400);
        EXPECT_EQ(run.current(), "help_menu");
        run.engine().scenes.gotoScene("home");
        run.host->advance(400);
        run.host->tap(stress.centerX(), stress.centerY());
        run.host->advance(400);
        EXPECT_EQ(run.current(), "help_menu");
        // Indexes count from 1, so topics[1] arrives as 2. Two entries mean that the caption and
        // the icon each built the screen once and the press that slid off built nothing.
        EXPECT_EQ(HelpMenuStandIn::built, (std::vector<int>{2, 2}));
    }
}

TEST(Home, PillLabelsSitInTheMiddleOfTheSpaceBesideTheirIcon) {
    for (const char* device : {"phone", "notch", "tablet", "android"}) {
        SCOPED_TRACE(device);
        TempDir docs;
        AppRun run(docs.path, device, true);
        for (auto [label, image] : {std::pair{"Play the Game", "images/home/playgame.png"},
                                    std::pair{"Relax", "images/home/playTracks.png"}}) {
            SCOPED_TRACE(label);
            auto text = run.host->findText(label);
            auto face = run.host->findImage(image);
            ASSERT_EQ(text.size(), 1u);
            ASSERT_EQ(face.size(), 1u);
            // The icon's circle ends 35 units into the face; the face's own end is 1 unit in.
            float left = text[0].bounds.xMin - (face[0].bounds.xMin + 35);
            // With a face from 60 to 260 the free space runs from 95 to 259. A label 100 wide is
            // then centred at 127 to 227, which leaves 32 on both sides.
            float right = (face[0].bounds.xMax - 1) - text[0].bounds.xMax;
            // Equal gaps alone would also accept a label too wide for its space, with both gaps
            // small or negative. This minimum keeps the text clear of the icon.
            EXPECT_GE(left, 8);
            EXPECT_NEAR(left, right, 0.5);
        }
    }
}

TEST(StartUp, WithoutItsContentTheAppStillStartsWithHomeAndItsMenu) {
    // An asset folder without content tables: the loader names what is missing, and home and
    // the side menu stand with what they have.
    const std::string shipped = engine::system::assetRoot();
    TempDir assets, docs;
    fs::create_directories(assets.path / "content");
    // The asset root belongs to the whole process. It is changed before the run is built, because
    // app::start loads the content, and put back at the end so that later tests find the shipped
    // tables.
    engine::system::setAssetRoot(assets.path.string());
    {
        // The inner scope ends this run while the empty asset folder is still the root.
        AppRun run(docs.path, "phone", true);
        EXPECT_EQ(run.current(), "home");
        EXPECT_TRUE(app::utilities::menuInfo().empty());
        bool named = false;
        // Only the file name is looked for, so the loader's wording can change without breaking
        // this test.
        for (auto& l : run.log) named = named || l.find("topics.json") != std::string::npos;
        EXPECT_TRUE(named);
        ASSERT_TRUE(run.tapImage("images/menu.png"));
        run.host->advance(400);
        // The topics would stand between Home and the game; without them the four fixed items are
        // left.
        EXPECT_EQ(run.menuLabels(),
                  (std::vector<std::string>{"Home", "Play the Game", "Accessibility", "Privacy"}));
        // With no topic to take colours from, topicColors falls back to the shell's own. The red
        // of the foreground stands for the whole set here.
        EXPECT_EQ(app::topicColors(1).foreground.r, app::shellColors().foreground.r);
    }
    engine::system::setAssetRoot(shipped);
}

TEST(Frame, BackDimsWhileHeldAndActsOnlyOnReleaseInside) {
    TempDir docs;
    AppRun run(docs.path, "phone", true);
    ASSERT_TRUE(run.tapText("About"));
    run.host->advance(400);
    ASSERT_EQ(run.current(), "about");
    // The object found here is followed through both presses. Its pointer stays good because the
    // about screen is not left until the last release.
    auto back = run.host->findId("back");
    ASSERT_EQ(back.size(), 1u);
    EXPECT_FLOAT_EQ(back[0].bounds.xMin, 0);
    EXPECT_FLOAT_EQ(back[0].bounds.xMax, 100);
    EXPECT_FLOAT_EQ(back[0].bounds.height(), 44);
    // Press inside the 100 x 44 area, slide off, release: dimmed while held, nothing happens.
    float y = app::contentHeight - 22;
    // y is the middle of the 44-unit bar at the bottom of the screen: 570 - 22 = 548 on this
    // phone.
    run.host->press(50, y);
    EXPECT_FLOAT_EQ(back[0].object->alpha, 0.6f);
    run.host->move(200, 200);
    run.host->release(200, 200);
    EXPECT_FLOAT_EQ(back[0].object->alpha, 1.0f);
    run.host->advance(400);
    EXPECT_EQ(run.current(), "about");
    // Released on the very edge of the area counts as inside.
    run.host->press(50, y);
    run.host->release(100, y);
    // Checked straight after the release, before any time passes: the release itself must start
    // the change, not some later frame.
    EXPECT_TRUE(run.engine().scenes.isTransitioning());
    run.host->advance(400);
    EXPECT_EQ(run.current(), "home");
}

TEST(Frame, PressDimsToSixTenths) {
    TempDir docs;
    AppRun run(docs.path, "phone", true);
    auto menu = run.host->findImage("images/menu.png");
    ASSERT_EQ(menu.size(), 1u);
    run.host->press(menu[0].centerX(), menu[0].centerY());
    EXPECT_FLOAT_EQ(menu[0].object->alpha, 0.6f);
    // Released away from the icon with no move event in between. The position of the release alone
    // must undo the dimming and keep the menu shut.
    run.host->release(300, 300);
    EXPECT_FLOAT_EQ(menu[0].object->alpha, 1.0f);
    EXPECT_EQ(app::utilities::menuGroup(), nullptr);
}

TEST(Frame, IgnoredPressesDoNothing) {
    TempDir docs;
    AppRun run(docs.path, "phone", true, false);
    app::start(run.engine(), {});
    struct Screen : engine::scene::Scene {
        std::unique_ptr<app::Frame> frame;
        void create(const Params&) override {
            frame = std::make_unique<app::Frame>(*this,
                                                 app::FrameDef{.title = "T", .backTarget = "home"});
            // Set as soon as the frame is built, so no touch can reach the buttons before the flag
            // holds.
            frame->ignorePresses = true;
        }
    };
    run.engine().scenes.registerScene("covered", [] { return std::make_unique<Screen>(); });
    run.engine().scenes.gotoScene("covered");
    // tapText and tapImage return true once they have found and tapped their target, whatever the
    // tap led to. These asserts prove that both controls are there; the checks after the wait
    // prove that they did nothing.
    ASSERT_TRUE(run.tapText("Back"));
    ASSERT_TRUE(run.tapImage("images/menu.png"));
    run.host->advance(400);
    EXPECT_EQ(run.current(), "covered");
    EXPECT_EQ(app::utilities::menuGroup(), nullptr);
}

TEST(SideMenu, ListsHomeTopicsGameAndPrivacyOnPhoneAndTablet) {
    for (const char* device : {"phone", "notch", "tablet"}) {
        SCOPED_TRACE(device);
        TempDir docs;
        AppRun run(docs.path, device, true);
        ASSERT_TRUE(run.tapImage("images/menu.png"));
        run.host->advance(600);
        std::vector<std::string> want{"Home"};
        for (auto& t : app::utilities::menuInfo()) want.push_back(t.text);
        want.push_back("Play the Game");
        want.push_back("Accessibility");
        want.push_back("Privacy");
        // Home, six topics and three fixed items. Since the wanted list is built from the app's
        // own topics, this count keeps an empty or shortened table from passing as a match.
        ASSERT_EQ(want.size(), 10u);
        EXPECT_EQ(run.menuLabels(), want);
        auto& view = run.engine().scenes.current()->view();
        // The screen slides right to uncover the menu, and the labels are placed at half that
        // distance: 60 of 120 on a tablet, 100 of 200 on a phone.
        EXPECT_FLOAT_EQ(view.x, app::isTablet ? 120 : 200);
        // Labels slid in and are opaque; on tablets rows are 35 apart from the top.
        auto* menu = app::utilities::menuGroup();
        std::vector<float> ys;
        for (auto& child : menu->children())
            if (auto* t = dynamic_cast<engine::display::Text*>(child.get())) {
                EXPECT_FLOAT_EQ(t->x, app::isTablet ? 60 : 100);
                EXPECT_FLOAT_EQ(t->alpha, 1);
                ys.push_back(t->y);
            }
        if (app::isTablet) {
            // Tablet rows have a fixed pitch, so the labels stand at 18, 53, 88 and so on,
            // whatever the height of the screen.
            for (size_t i = 0; i < ys.size(); ++i) EXPECT_FLOAT_EQ(ys[i], 35.0f * i + 18);
        } else {
            const float n = static_cast<float>(want.size());
            // Phones share the height out among the items. At 570 high a row is (570 - 55) / 10 =
            // 51.5, which puts the first label at 69.75 and the last at 533.25. The notch's insets
            // shrink the space to 560, so its rows are 56.
            float row = (app::contentHeight - 55 - app::yTopSafe - app::yBotSafe) / n;
            EXPECT_NEAR(ys[0], 44 + app::yTopSafe + row / 2, 1);
            EXPECT_NEAR(ys.back(), 44 + app::yTopSafe + (n - 0.5f) * row, 1);
        }
    }
}

TEST(SideMenu, OwnItemOnlyClosesAndShieldClosesOnce) {
    TempDir docs;
    AppRun run(docs.path, "phone", true);
    ASSERT_TRUE(run.tapImage("images/menu.png"));
    run.host->advance(400);
    ASSERT_TRUE(run.tapMenuItem("Home"));
    run.host->advance(300);
    EXPECT_EQ(run.current(), "home");
    // The single entry is the opening of home at the start: choosing the screen one is already on
    // must not open it again.
    EXPECT_EQ(run.scenes.size(), 1u);
    EXPECT_FLOAT_EQ(run.engine().scenes.current()->view().x, 0);
    EXPECT_EQ(app::utilities::menuGroup(), nullptr);
    EXPECT_TRUE(run.host->findId("menuShield").empty());
    // The shield: a release on the visible part of the screen closes, further ones are ignored.
    ASSERT_TRUE(run.tapImage("images/menu.png"));
    run.host->advance(400);
    // The screen is shifted by 200, so x = 300 falls on its visible part. No time passes between
    // the two taps, so the second arrives while the first is still closing the menu.
    run.host->tap(300, 300);
    run.host->tap(300, 300);
    run.host->advance(300);
    EXPECT_EQ(app::utilities::menuGroup(), nullptr);
    EXPECT_FLOAT_EQ(run.engine().scenes.current()->view().x, 0);
    // And the screen answers touches again.
    ASSERT_TRUE(run.tapText("About"));
    run.host->advance(400);
    EXPECT_EQ(run.current(), "about");
}

TEST(SideMenu, ItemsOpenTheirScreensOrDoNothingUntilTheyExist) {
    TempDir docs;
    AppRun run(docs.path, "phone", true);
    ASSERT_TRUE(run.tapText("About"));
    run.host->advance(400);
    ASSERT_EQ(run.current(), "about");
    ASSERT_TRUE(run.tapImage("images/menu.png"));
    run.host->advance(400);
    // A topic whose screen is not in this build yet: its item stays inert and the menu open.
    const app::content::Topic* missing = nullptr;
    for (const auto& topic : app::utilities::menuInfo()) {
        // Keeps the first topic whose screen is not registered. When every topic has its screen,
        // the pointer stays null and the inert item is not tried.
        if (!missing && !run.engine().scenes.isRegistered(topic.sceneName)) missing = &topic;
    }
    if (missing) {
        SCOPED_TRACE(missing->text);
        ASSERT_TRUE(run.tapMenuItem(missing->text));
        run.host->advance(500);
        EXPECT_EQ(run.current(), "about");
        EXPECT_NE(app::utilities::menuGroup(), nullptr);
    }
    ASSERT_TRUE(run.tapMenuItem("Play the Game"));
    // The new screen is current within 100 ms, while the menu is checked only after a further 400,
    // when the slide has had time to finish.
    run.host->advance(100);
    EXPECT_EQ(run.current(), "gameMenu");
    run.host->advance(400);
    EXPECT_EQ(app::utilities::menuGroup(), nullptr);
    ASSERT_TRUE(run.tapImage("images/menu.png"));
    run.host->advance(400);
    ASSERT_TRUE(run.tapMenuItem("Home"));
    run.host->advance(100);
    EXPECT_EQ(run.current(), "home");
    run.host->advance(400);
    EXPECT_EQ(app::utilities::menuGroup(), nullptr);
    EXPECT_EQ(run.engine().scenes.hiddenCount(), 0u);
}

TEST(SideMenu, AScreenLeftWhileItsMenuIsOpenTakesTheMenuAlong) {
    // Something other than the menu (a key, a timer, the driver's goto) changes the screen
    // while the menu is open: the menu's group must not stay on the stage behind the next one.
    TempDir docs;
    AppRun run(docs.path, "phone", true);
    // Counted before the menu opens, so that one comparison at the end catches anything left on
    // the stage, whatever it is.
    const size_t atRest = run.engine().stage.numChildren();
    ASSERT_TRUE(run.tapImage("images/menu.png"));
    run.host->advance(400);
    ASSERT_NE(app::utilities::menuGroup(), nullptr);
    // Called directly instead of through a menu item, so no tap closes the menu: it has to go
    // because its screen is left.
    app::openNamedScreen(run.engine(), "about", engine::scene::Effect::none, 0, {}, 0);
    run.host->advance(1000);
    ASSERT_EQ(run.current(), "about");
    EXPECT_EQ(app::utilities::menuGroup(), nullptr);
    EXPECT_EQ(run.engine().stage.numChildren(), atRest);
}

TEST(SideMenu, NativesHideWhileOpenAndStayHiddenWhenLeaving) {
    TempDir docs;
    AppRun run(docs.path, "phone", true);
    std::vector<std::shared_ptr<engine::native::TextField>> fields{
        engine::native::newTextField(160, 200, 200, 30),
        engine::native::newTextField(160, 250, 200, 30)};
    // Builds a new list for each opening of the menu. The second opening therefore includes the
    // field that was removed during the first, and showMenu has to cope with it.
    auto natives = [&] {
        std::vector<app::utilities::Native> n;
        for (auto& f : fields) n.push_back(app::utilities::nativeOf(f));
        return n;
    };
    auto shown = [&] { return std::vector<bool>{fields[0]->isVisible(), fields[1]->isVisible()}; };
    auto& view = run.engine().scenes.current()->view();
    app::utilities::showMenu(run.engine(), view, natives());
    run.host->advance(400);
    EXPECT_EQ(shown(), (std::vector<bool>{false, false}));
    // One goes while the menu is open; closing shows the other and leaves the gone one alone.
    fields[1]->removeSelf();
    run.host->tap(300, 300);
    run.host->advance(300);
    EXPECT_TRUE(fields[0]->isVisible());
    // The test's own shared pointer keeps the removed field's object alive, so its state can still
    // be asked for.
    EXPECT_TRUE(fields[1]->isRemoved());

    app::utilities::showMenu(run.engine(), view, natives());
    run.host->advance(400);
    run.engine().scenes.registerScene("gameMenu",
                                      [] { return std::make_unique<HelpMenuStandIn>(); });
    ASSERT_TRUE(run.tapMenuItem("Play the Game"));
    run.host->advance(600);
    EXPECT_EQ(run.current(), "gameMenu");
    // Closing by the shield brings the fields back, but leaving through an item must not: a field
    // of the old screen would show up on the new one.
    EXPECT_FALSE(fields[0]->isVisible());
    fields[0]->removeSelf();
}

TEST(SideMenu, HelpTopicOnAHelpMenuPassesThroughLoading) {
    TempDir docs;
    AppRun run(docs.path, "phone", true);
    HelpMenuStandIn::built.clear();
    run.engine().scenes.registerScene("help_menu",
                                      [] { return std::make_unique<HelpMenuStandIn>(); });
    // From home the help topic opens directly, from the right.
    ASSERT_TRUE(run.tapImage("images/menu.png"));
    run.host->advance(400);
    // topics[1] and topics[2] are built with the indexes 2 and 3, the numbers compared below.
    const std::string stress = app::utilities::menuInfo()[1].text,
                      anxiety = app::utilities::menuInfo()[2].text;
    ASSERT_TRUE(run.tapMenuItem(stress));
    run.host->advance(600);
    EXPECT_EQ(run.current(), "help_menu");
    EXPECT_EQ(HelpMenuStandIn::built, std::vector<int>{2});
    // On a help menu, another topic (and the same one) is rebuilt through "loading".
    for (const std::string& topic : {anxiety, stress}) {
        // Cleared on every pass, so the comparison sees only the changes this choice caused: one
        // to the loading screen and one back to the help menu.
        run.scenes.clear();
        ASSERT_TRUE(run.tapImage("images/menu.png"));
        run.host->advance(400);
        ASSERT_TRUE(run.tapMenuItem(topic));
        run.host->advance(600);
        EXPECT_EQ(run.scenes, (std::vector<std::string>{"loading", "help_menu"}));
        EXPECT_EQ(run.current(), "help_menu");
        EXPECT_EQ(run.engine().scenes.hiddenCount(), 0u);
    }
    // The first 2 comes from home, then 3 and 2 from the two passes. Each choice builds the help
    // menu exactly once.
    EXPECT_EQ(HelpMenuStandIn::built, (std::vector<int>{2, 3, 2}));
    EXPECT_EQ(app::utilities::menuGroup(), nullptr);
}

TEST(Notifications, ActiveReminderPlaysOnChannelTenAndAlerts) {
    TempDir docs;
    AppRun run(docs.path, "phone", true);
    auto& e = run.engine();
    // Raised first, so that the 0 below proves a reset and not just an untouched badge.
    e.system.setBadge(3);
    run.host->deliverNotification("Take a walk", std::string("1dbday.caf"), true);
    // The step lets the host work through the delivery before anything is checked.
    run.host->step();
    EXPECT_EQ(e.system.badge(), 0);
    EXPECT_TRUE(e.audio->isChannelActive(10));
    ASSERT_EQ(e.alerts.standing().size(), 1u);
    EXPECT_EQ(e.alerts.standing()[0]->title, "Reminder");
    EXPECT_EQ(e.alerts.standing()[0]->message, "Take a walk");
    EXPECT_EQ(e.alerts.standing()[0]->buttons, std::vector<std::string>{"OK"});

    // A second one stops the first sound before its own and stacks a second alert.
    run.host->advance(100);
    run.host->deliverNotification("Drink water", std::string("1sound6.caf"), true);
    run.host->step();
    EXPECT_TRUE(e.audio->isChannelActive(10));
    ASSERT_EQ(e.alerts.standing().size(), 2u);
    EXPECT_EQ(e.alerts.standing()[1]->message, "Drink water");
    // An active channel does not tell which sound it plays. That neither file was reported as
    // failing to load shows that both sounds could be opened.
    for (auto& l : run.log) EXPECT_EQ(l.find("cannot load"), std::string::npos) << l;
    // Each press dismisses one alert, so the stack of two needs two.
    ASSERT_TRUE(e.alerts.press("OK"));
    ASSERT_TRUE(e.alerts.press("OK"));
    EXPECT_TRUE(e.alerts.standing().empty());
    // Nothing stops the sound here; five seconds are enough for it to end and free the channel.
    run.host->advance(5000);
    EXPECT_FALSE(e.audio->isChannelActive(10));
}

TEST(Notifications, InactiveOrSilentOnlyResetTheBadge) {
    TempDir docs;
    AppRun run(docs.path, "phone", true);
    auto& e = run.engine();
    e.system.setBadge(2);
    run.host->deliverNotification("Take a walk", std::string("1dbday.caf"), false);
    run.host->step();
    EXPECT_EQ(e.system.badge(), 0);
    EXPECT_FALSE(e.audio->isChannelActive(10));
    EXPECT_TRUE(e.alerts.standing().empty());

    engine::system::NotificationEvent other;
    other.type = "remote";
    other.alert = "x";
    e.system.setBadge(2);
    // The handler is called directly, so no step is needed. The badge is still 2 afterwards, which
    // means the type is checked before the badge is reset.
    app::onLocalNotification(e, other);
    EXPECT_EQ(e.system.badge(), 2);
    EXPECT_TRUE(e.alerts.standing().empty());
}

TEST(Notifications, LaunchNotificationIsHandledOnceAtStart) {
    for (bool active : {true, false}) {
        SCOPED_TRACE(active ? "active" : "inactive");
        TempDir docs;
        // Not started yet: the launch notification has to be in place before app::start, which is
        // where it is picked up.
        AppRun run(docs.path, "phone", true, false);
        engine::system::NotificationEvent launch;
        launch.applicationState = active ? "active" : "inactive";
        launch.alert = "Breathe";
        run.engine().notifications->setLaunchNotification(launch);
        run.engine().system.setBadge(4);
        app::start(run.engine(), {});
        EXPECT_EQ(run.engine().system.badge(), 0);
        // The badge is reset in both cases, but the alert depends on the state the launch
        // notification carries.
        EXPECT_EQ(run.engine().alerts.standing().size(), active ? 1u : 0u);
    }
}

// A notification names its sound; only the app's own reminder sounds are opened. A path, a
// climb out of the sounds or an unknown name plays the default sound and says why in the log;
// a pipe at such a path is never opened, so it cannot block the app.
TEST(Notifications, ASoundNameThatIsNotAReminderSoundPlaysTheDefault) {
    TempDir docs;
    auto fifo = docs.path / "pipe.caf";
    // Opening a pipe for reading waits until something opens it for writing. Nothing does here, so
    // code that opened this path would hang the test.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    AppRun run(docs.path, "phone", true);
    auto& e = run.engine();
    // An absolute path, a climb through the parent folder, a real sound with its folder in front,
    // and a bare name that does not exist. The second and third end in a valid file name, so
    // checking the last part alone would let them through.
    for (std::string name : {fifo.string(), std::string("../sounds/1dbday.caf"),
                             std::string("sounds/1dbday.caf"), std::string("nothing.caf")}) {
        // Emptied for each name so that the count of exactly one message belongs to this delivery.
        run.log.clear();
        run.host->deliverNotification("Take a walk", name, true);
        run.host->step();
        EXPECT_TRUE(e.audio->isChannelActive(10)) << name;
        EXPECT_EQ(run.logged("notifications: the sound \"" + name +
                             "\" is not one of the reminder sounds; playing 1dbday.caf instead"),
                  1)
            << name;
        ASSERT_TRUE(e.alerts.press("OK"));
    }
    run.log.clear();
    // The opposite case: a sound the app does have is accepted without a word from the
    // notification handler.
    run.host->deliverNotification("Take a walk", std::string("1collect.caf"), true);
    run.host->step();
    for (auto& l : run.log) EXPECT_EQ(l.find("notifications:"), std::string::npos) << l;
}

// Reminders that fell due while the app was closed, with nothing to show them then, are named
// in one alert at the next start: a handful by name, the rest counted.
TEST(Notifications, RemindersMissedWhileClosedAreShownAtTheNextStart) {
    // Plays the part of the store left by the previous run: load hands back whatever entries the
    // test has put in.
    struct Left : engine::system::NotificationBackend {
        std::vector<engine::system::PendingNotification> entries;
        std::vector<engine::system::PendingNotification> load() override { return entries; }
    };
    const struct {
        int missed;
        std::string message;
    } cases[] = {
        {0, ""},
        {2, "r1\nr2"},
        {8, "r1\nr2\nr3\nr4\nr5\nand 3 more"},
    };
    for (const auto& c : cases) {
        engine::core::VirtualClock clock;
        // At 100000 ms the numbered reminders, due at 1000 to 8000, are already past, while the
        // one at 500000 is still to come.
        clock.set(100000);
        Left left;
        for (int i = 1; i <= c.missed; ++i)
            left.entries.push_back(
                {.dueMs = 1000.0 * i, .content = {.alert = "r" + std::to_string(i)}});
        left.entries.push_back({.dueMs = 500000, .content = {.alert = "later"}});
        TempDir docs;
        AppRun run(docs.path, "phone", true, false);
        // Replaced before app::start, so that the start finds these entries and this clock instead
        // of the host's own.
        run.engine().notifications = std::make_unique<engine::system::Notifications>(clock, left);
        app::start(run.engine(), {});
        const auto& standing = run.engine().alerts.standing();
        // One alert however many reminders were missed, and none when there were none. With eight
        // missed, the first five are named and 8 - 5 = 3 are counted.
        ASSERT_EQ(standing.size(), c.missed ? 1u : 0u) << c.missed;
        if (c.missed) {
            EXPECT_EQ(standing[0]->title, "Reminder");
            EXPECT_EQ(standing[0]->message, c.message);
        }
        // Only the later reminder is still pending: the missed ones are gone from the list, and
        // the one to come is neither shown nor lost.
        EXPECT_EQ(run.engine().notifications->pending().size(), 1u);
        run.engine().notifications.reset();
    }
}
