// The trust hub, its website in the web view, and what the forms' native fields do as the user
// moves around: the side menu hides them, a touch on the background closes the keyboard, and
// nothing typed survives a visit.
#include "app/config.hpp"
#include "trust_fixture.hpp"

using namespace trusttest;
using shelltest::TempDir;

TEST(TrustHub, PhonesShowFourButtonsAndTabletsThreeWithTheInlineForm) {
    TempDir docs;
    {
        // The phone run has a block of its own, so it is destroyed before the tablet run below
        // starts on the same documents folder.
        TrustRun run(docs, closedBaseUrl(), "phone", false,
                     {{"trustSocialPage", "https://social.example/trust"}});
        run.open("ferrowdale");
        for (const char* label : {"Follow Us", "Find Out More\nAbout Our Trust", "Become a Member",
                                  "Feedback on\nour Services"})
            EXPECT_EQ(run.host->findText(label).size(), 1u) << label;
        // On a phone the form is a screen of its own, "register", so the hub must hold no native
        // field.
        EXPECT_EQ(run.liveNatives(), 0u);
        // The link hands its address to the host and the hub stays the current screen, which is
        // why the next tap can go straight to the membership button.
        ASSERT_TRUE(run.tapId("twitter"));
        EXPECT_EQ(run.host->openedUrls, std::vector<std::string>{"https://social.example/trust"});
        ASSERT_TRUE(run.tapText("Become a Member"));
        run.host->advance(600);
        EXPECT_EQ(run.current(), "register");
        ASSERT_TRUE(run.tapId("back"));
        run.host->advance(600);
        EXPECT_EQ(run.current(), "ferrowdale");
        ASSERT_TRUE(run.tapId("back"));
        run.host->advance(600);
        EXPECT_EQ(run.current(), "home");
    }
    TrustRun run(docs, closedBaseUrl(), "tablet");
    run.open("ferrowdale");
    EXPECT_TRUE(run.host->findId("register").empty()) << "no membership button on tablets";
    EXPECT_EQ(run.host->findText("Become a Member").size(), 1u) << "the form's heading only";
    EXPECT_EQ(run.host
                  ->findText("Don't worry, we hate spam as much as you do. You will recieve "
                             "our emails only, no third parties are involved.")
                  .size(),
              1u);
    // The form is part of the hub on a tablet, so its fields are looked up with no navigation
    // first.
    EXPECT_NE(run.input("Name"), nullptr);
    EXPECT_NE(run.input("Email address"), nullptr);
}

TEST(TrustHub, TheSideMenuHidesTheFieldsAndShowsThemAgainWithTheirText) {
    TempDir docs;
    struct Case {
        const char* device;
        const char* screen;
    } cases[] = {{"tablet", "ferrowdale"}, {"phone", "register"}, {"android", "feedback"}};
    // Each pair names a device and a screen that carries the form there; on a tablet that is the
    // hub itself.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.device) + " " + c.screen);
        TrustRun run(docs, closedBaseUrl(), c.device);
        run.open(c.screen);
        run.fill("Name", "Ann");
        ASSERT_TRUE(run.tapId("menu"));
        run.host->advance(300);
        // The engine's list can still hold objects already removed. They pass both this check and
        // the one after the menu closes, so only live fields are judged.
        for (auto& n : engine::native::nativeObjects(run.engine())) {
            EXPECT_TRUE(n->isRemoved() || !n->isShown());
        }
        run.host->tap(app::contentWidth - 10, app::contentHeight / 2);  // the screen, aside
        run.host->advance(300);
        for (auto& n : engine::native::nativeObjects(run.engine())) {
            EXPECT_TRUE(n->isRemoved() || n->isShown());
        }
        // A field removed and built anew would come back empty, so the text proves it was only
        // hidden.
        EXPECT_EQ(run.text("Name"), "Ann");

        // Choosing a screen from the menu removes them with the screen.
        ASSERT_TRUE(run.tapId("menu"));
        run.host->advance(300);
        ASSERT_TRUE(run.tapMenuItem("Home"));
        run.host->advance(800);
        EXPECT_EQ(run.current(), "home");
        EXPECT_EQ(run.liveNatives(), 0u);
    }
}

TEST(TrustHub, ATouchOnTheBackgroundClosesTheKeyboardAndNothingTypedSurvivesAVisit) {
    TempDir docs;
    for (const char* screen : {"register", "feedback"}) {
        SCOPED_TRACE(screen);
        TrustRun run(docs, closedBaseUrl());
        run.open(screen);
        run.fill("Name", "Ann");
        engine::native::setKeyboardFocus(run.input("Name"));
        // Without a focused field to begin with, the null check after the tap would pass even if
        // the touch did nothing.
        ASSERT_NE(engine::native::keyboardFocus(), nullptr);
        run.host->tap(6, 300);  // beside the fields, on the page
        EXPECT_EQ(engine::native::keyboardFocus(), nullptr);

        ASSERT_TRUE(run.tapId("back"));
        run.host->advance(600);
        EXPECT_EQ(run.liveNatives(), 0u);
        // The same run goes on, so an empty field here comes from leaving the screen and not from
        // restarting the app.
        run.open(screen);
        EXPECT_EQ(run.text("Name"), "");
    }
}

TEST(TrustHub, TheWebPageShowsTheTrustsSiteOrSaysError) {
    TempDir docs, data;
    Backend backend((data.path / "b.db3").string());
    ASSERT_TRUE(backend.up());
    // The page is served by the test's own backend on this machine, on whichever port it was
    // given.
    const std::string site = "http://127.0.0.1:" + std::to_string(backend.port()) + "/";
    {
        TrustRun run(docs, backend.baseUrl(), "phone", false, {{"trustWebsite", site}});
        run.open("findoutmore");
        engine::native::WebView* web = nullptr;
        // Checking the kind first is what makes the downcast valid; removed objects are skipped
        // because they can still be listed.
        for (auto& n : engine::native::nativeObjects(run.engine()))
            if (n->kind() == engine::native::NativeKind::web && !n->isRemoved())
                web = static_cast<engine::native::WebView*>(n.get());
        ASSERT_NE(web, nullptr);
        auto b = web->bounds();
        EXPECT_FLOAT_EQ(b.yMin, app::headerHeightSafe);
        EXPECT_FLOAT_EQ(b.width(), app::contentWidth);
        // The page arrives through a real connection, so the test polls for its text instead of
        // advancing a fixed time.
        ASSERT_TRUE(run.until([&] {
            for (auto& t : web->pageTexts())
                if (t.text == "About our trust") return true;
            return false;
        }));
        EXPECT_EQ(run.alert(), nullptr);
        ASSERT_TRUE(run.tapId("back"));
        run.host->advance(600);
        EXPECT_EQ(run.current(), "ferrowdale");
        EXPECT_EQ(run.liveNatives(), 0u);
    }
    {
        // Leaving while the page still loads removes the web view, and no alert follows.
        TrustRun run(docs, backend.baseUrl(), "phone", false, {{"trustWebsite", site}});
        // Going straight to the scene and advancing by only 20 keeps the visit short enough to end
        // during the load.
        run.engine().scenes.gotoScene("findoutmore");
        run.host->advance(20);
        ASSERT_EQ(run.liveNatives(), 1u);
        run.engine().scenes.gotoScene("ferrowdale");
        run.host->advance(20);
        EXPECT_EQ(run.liveNatives(), 0u);
        // This is a real pause, because the load does not follow the host's clock. The advance
        // after it gives a late result the chance to raise an alert, and only then does finding
        // none mean anything.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        run.host->advance(100);
        EXPECT_EQ(run.alert(), nullptr);
    }
    TrustRun run(docs, backend.baseUrl(), "phone", false, {{"trustWebsite", closedBaseUrl()}});
    run.open("findoutmore");
    std::string shown = run.awaitAlert();
    // Finding the prefix at position 0 means the text starts with it. The greater length checked
    // next shows that a message follows the title.
    EXPECT_EQ(shown.rfind("Error! | ", 0), 0u) << shown;
    EXPECT_GT(shown.size(), std::string("Error! | ").size()) << "with the web view's message";
    EXPECT_EQ(run.alert()->buttons, std::vector<std::string>{"OK"});
    run.engine().alerts.press("OK");
    // Dismissing the alert does not leave the screen, so the user still has the web view and Back.
    EXPECT_EQ(run.liveNatives(), 1u) << "the web view stays open";
}
