// The membership and feedback forms against the reference back end on loopback: what arrives
// and is stored, the checks before sending, an unreachable network, a back end that is stopped
// or fails, and a second press while a request is under way.
#include "app/helpers/accessibility.hpp"
#include "app/helpers/trustForms.hpp"
#include "trust_fixture.hpp"

using namespace trusttest;
using shelltest::TempDir;

namespace {

// Written as "TITLE | MESSAGE", the form awaitAlert returns, so the two can be compared directly.
const std::string sorry =
    "Alert | We're sorry but your information can't be submitted at this time, please try "
    "again soon.";

}  // namespace

TEST(TrustForms, AMembershipArrivesAsTypedAndReturnsToTheHub200msAfterSubmitted) {
    // Two directories keep the app's own store apart from the back end's database.
    TempDir docs, data;
    Backend backend((data.path / "b.db3").string());
    ASSERT_TRUE(backend.up());
    TrustRun run(docs, backend.baseUrl());
    run.open("register");
    run.fill("Name", "Ann Lee");
    run.fill("Email address", "ann@example.org");
    ASSERT_TRUE(run.tapId("submit"));
    EXPECT_EQ(run.awaitAlert(), "Submitted | Thank you for submitting your information");
    ASSERT_EQ(run.requests.size(), 1u);
    // The values are percent-encoded in the query: the space becomes %20 and the @ becomes %40.
    EXPECT_EQ(run.requests[0],
              backend.baseUrl() + "register.php?name=Ann%20Lee&email=ann%40example.org");
    EXPECT_TRUE(run.logged("OK")) << "the back end's reply is logged";
    // A membership has no message, so the joined row ends with an empty last field after the final
    // bar.
    EXPECT_EQ(stored(data.path / "b.db3"),
              std::vector<std::string>{"membership|Ann Lee|ann@example.org|"});

    run.engine().alerts.press("OK");
    // These two steps bracket the 200 ms delay after OK is pressed: at 180 ms the form is still
    // current, and at 220 ms the change of scene has begun or is already over. The 400 ms that
    // follow let the transition finish.
    run.host->advance(180);
    EXPECT_EQ(run.current(), "register");
    run.host->advance(40);
    EXPECT_TRUE(run.engine().scenes.isTransitioning() || run.current() == "ferrowdale");
    run.host->advance(400);
    EXPECT_EQ(run.current(), "ferrowdale");
}

TEST(TrustForms, FeedbackArrivesDecodedAndTheThankYouPanelLeadsBack) {
    TempDir docs, data;
    Backend backend((data.path / "b.db3").string());
    ASSERT_TRUE(backend.up());
    TrustRun run(docs, backend.baseUrl());
    run.open("feedback");
    // The text holds the characters that would break an unencoded query: & would start a new
    // parameter, # would cut off the rest, and the line break and accented letters are not allowed
    // in a URL as they stand.
    const std::string message = "Tea & cake = good? #1\nDanke schön, ça va ✓";
    run.fill("Name", "Ann Lee");
    run.fill("Email address", "ann@example.org");
    run.fill("Feedback Comment", message);
    ASSERT_TRUE(run.tapId("submit"));
    const std::string thanks =
        "Thank you for taking the time to leave feedback. Your feedback helps us to provide the "
        "best possible care and treatment for service users.";
    // Success on this form shows a panel and raises no alert, so awaitAlert would time out here;
    // the wait looks for the panel's text.
    ASSERT_TRUE(run.until([&] { return !run.host->findText(thanks).empty(); }));
    EXPECT_EQ(run.alert(), nullptr) << "the panel, not an alert";
    ASSERT_EQ(run.requests.size(), 1u);
    // Each byte of the UTF-8 text is encoded separately: ö is sent as %C3%B6, the tick as
    // %E2%9C%93 and the line break as %0A.
    EXPECT_EQ(run.requests[0], backend.baseUrl() +
                                   "send_email.php?name=Ann%20Lee&email=ann%40example.org&message="
                                   "Tea%20%26%20cake%20%3D%20good%3F%20%231%0ADanke%20sch%C3%B6n%2C"
                                   "%20%C3%A7a%20va%20%E2%9C%93");
    EXPECT_EQ(run.liveNatives(), 0u) << "the panel removes the fields";
    // The stored message equals the typed one, line break included, so the encoding is undone
    // exactly once on the way.
    EXPECT_EQ(stored(data.path / "b.db3"),
              std::vector<std::string>{"feedback|Ann Lee|ann@example.org|" + message});

    ASSERT_TRUE(run.tapId("goBack"));
    run.host->advance(600);
    EXPECT_EQ(run.current(), "ferrowdale");
}

TEST(TrustForms, FieldsAreCheckedBeforeAnythingIsSent) {
    TempDir docs, data;
    Backend backend((data.path / "b.db3").string());
    ASSERT_TRUE(backend.up());
    const std::string member =
        "Alert | Please enter a valid email address and name before submitting";
    const std::string feedback =
        "Alert | Please enter a valid email address and information before submitting";
    // One field is wrong in each row, so each rule is tested by itself: a missing name, a missing
    // address, an address with no dot after the @, a missing comment, and an address with no @.
    // The comment is used for the feedback screen alone.
    struct Case {
        const char* screen;
        std::string name, email, comment, alert;
    } cases[] = {
        {"register", "", "ann@example.org", "", member},
        {"register", "Ann", "", "", member},
        {"register", "Ann", "ann@example", "", member},
        {"feedback", "Ann", "ann@example.org", "", feedback},
        {"feedback", "", "ann@example.org", "Hello", feedback},
        {"feedback", "Ann", "ann at example.org", "Hello", feedback},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.screen) + " [" + c.name + "] [" + c.email + "] [" + c.comment +
                     "]");
        // A new run for each case starts with an empty request list and empty fields.
        TrustRun run(docs, backend.baseUrl());
        run.open(c.screen);
        run.fill("Name", c.name);
        run.fill("Email address", c.email);
        if (std::string(c.screen) == "feedback") run.fill("Feedback Comment", c.comment);
        ASSERT_TRUE(run.tapId("submit"));
        // A short step is enough because the refusal is decided in the app, with no reply to wait
        // for.
        run.host->advance(50);
        ASSERT_NE(run.alert(), nullptr);
        EXPECT_EQ(run.alert()->title + " | " + run.alert()->message, c.alert);
        EXPECT_TRUE(run.requests.empty());
        run.engine().alerts.press("OK");
        // Longer than the 200 ms after which a successful submission leaves the form, so still
        // being here shows that no return was scheduled.
        run.host->advance(300);
        EXPECT_EQ(run.current(), c.screen);
        EXPECT_EQ(run.text("Name"), c.name) << "the fields keep their text";
        EXPECT_EQ(run.text("Email address"), c.email);
    }

    // Only a completely empty name is refused: one of spaces is sent as it is.
    TrustRun run(docs, backend.baseUrl());
    run.open("register");
    run.fill("Name", "   ");
    run.fill("Email address", "ann@example.org");
    ASSERT_TRUE(run.tapId("submit"));
    EXPECT_EQ(run.awaitAlert(), "Submitted | Thank you for submitting your information");
    // The same database has served every case above, so a single row also proves that none of the
    // refused forms reached it.
    EXPECT_EQ(stored(data.path / "b.db3"),
              std::vector<std::string>{"membership|   |ann@example.org|"});
}

TEST(TrustForms, WithTheNetworkReportedDownNothingIsSentAndTheFieldsKeepTheirText) {
    TempDir docs, data;
    Backend backend((data.path / "b.db3").string());
    ASSERT_TRUE(backend.up());
    for (const char* screen : {"register", "feedback"}) {
        SCOPED_TRACE(screen);
        TrustRun run(docs, backend.baseUrl());
        run.open(screen);
        // The network goes down after the screen has opened, so the form has to act on the state
        // at the moment of the press, not the one it opened with.
        run.host->reachability().setReachable(false);
        run.fill("Name", "Ann");
        run.fill("Email address", "ann@example.org");
        if (std::string(screen) == "feedback") run.fill("Feedback Comment", "Hello");
        ASSERT_TRUE(run.tapId("submit"));
        // The sorry alert comes within 50 ms because no request is tried, so there is no timeout
        // to sit through.
        run.host->advance(50);
        ASSERT_NE(run.alert(), nullptr);
        EXPECT_EQ(run.alert()->title + " | " + run.alert()->message, sorry);
        EXPECT_TRUE(run.requests.empty());
        run.engine().alerts.press("OK");
        EXPECT_EQ(run.text("Name"), "Ann");

        // Back up again: the same press sends.
        run.host->reachability().setReachable(true);
        ASSERT_TRUE(run.tapId("submit"));
        // The wait accepts either form of success: register raises an alert, while feedback swaps
        // its fields for the panel and leaves no live native objects.
        run.until([&] { return run.alert() != nullptr || run.liveNatives() == 0; });
        // Exactly one request: the press made while the network was down was dropped, not queued
        // to be sent later.
        EXPECT_EQ(run.requests.size(), 1u);
    }
    // One row from each screen's second press.
    EXPECT_EQ(stored(data.path / "b.db3").size(), 2u);

    // In the desktop preview no watch runs: a report of the network going down changes nothing.
    TrustRun preview(docs, backend.baseUrl(), "phone", true);
    // The back end on loopback is really running, so a submission that ignores the report goes
    // through.
    preview.open("register");
    preview.host->reachability().setReachable(false);
    preview.fill("Name", "Ann");
    preview.fill("Email address", "ann@example.org");
    ASSERT_TRUE(preview.tapId("submit"));
    EXPECT_EQ(preview.awaitAlert(), "Submitted | Thank you for submitting your information");
}

TEST(TrustForms, ABackEndThatIsStoppedOrFailsGivesTheSorryAlertAndKeepsTheFields) {
    TempDir docs;
    FailingServer failing;
    // Megabytes of terminal commands where "OK" belongs: a failure, and none of it logged.
    std::string flood;
    // Each repeat is 8 bytes, so the body comes to 1,600,000 bytes. It contains "OK" many times
    // over without being just "OK", so searching the reply for those letters would wrongly accept
    // it.
    for (int i = 0; i < 200000; ++i) flood += "\x1b[2J\x07 OK";
    // Status 200 leaves the body as the one sign that this is not a success.
    FailingServer flooding(200, flood);
    // Three different failures: no connection at all, a reply with an error status, and a reply
    // with a good status but the wrong content. The user must see the same alert for each.
    struct Case {
        const char* what;
        std::string baseUrl;
        const char* logLine;  // for register; feedback logs its own
    } cases[] = {
        {"stopped", closedBaseUrl(), "NETWORK ERROR - REGISTER"},
        {"answers 500", failing.baseUrl(), "<h1>Internal error</h1>"},
        {"answers at length", flooding.baseUrl(), "NETWORK ERROR - REGISTER"},
    };
    for (const auto& c : cases)
        for (const char* screen : {"register", "feedback"}) {
            SCOPED_TRACE(std::string(c.what) + " on " + screen);
            TrustRun run(docs, c.baseUrl);
            run.open(screen);
            bool isFeedback = std::string(screen) == "feedback";
            run.fill("Name", "Ann Lee");
            run.fill("Email address", "ann@example.org");
            if (isFeedback) run.fill("Feedback Comment", "Hello\nthere");
            ASSERT_TRUE(run.tapId("submit"));
            EXPECT_EQ(run.awaitAlert(), sorry);
            std::string line = c.logLine;
            // The app's own error line names the form, so it differs for feedback. The 500 case
            // expects the server's body instead, which is the same on both screens.
            if (isFeedback && line == "NETWORK ERROR - REGISTER")
                line = "NETWORK ERROR - SEND FEEDBACK";
            EXPECT_TRUE(run.logged(line)) << line;
            // Applies to the whole log, not just the expected line: the flooding reply must not
            // appear there at length, nor bring its escape characters with it.
            for (const auto& l : run.log) {
                EXPECT_LT(l.size(), 400u);
                EXPECT_EQ(l.find('\x1b'), std::string::npos);
            }
            run.engine().alerts.press("OK");
            // Outlasts the 200 ms return that follows a success, so a form that wrongly treated
            // the failure as sent would have left by now.
            run.host->advance(400);
            EXPECT_EQ(run.current(), screen);
            EXPECT_EQ(run.text("Name"), "Ann Lee");
            EXPECT_EQ(run.text("Email address"), "ann@example.org");
            if (isFeedback) {
                // The line break inside the comment has to survive the failed attempt too.
                EXPECT_EQ(run.text("Feedback Comment"), "Hello\nthere");
            }
        }
}

TEST(TrustForms, SubmitShowsSendingUntilABackEndThatNeverAnswersTimesOutAt15s) {
    TempDir docs;
    SilentServer silent;
    for (const char* screen : {"register", "feedback"}) {
        SCOPED_TRACE(screen);
        TrustRun run(docs, silent.baseUrl());
        run.open(screen);
        bool isFeedback = std::string(screen) == "feedback";
        run.fill("Name", "Ann Lee");
        run.fill("Email address", "ann@example.org");
        if (isFeedback) run.fill("Feedback Comment", "Hello");
        ASSERT_TRUE(run.tapId("submit"));
        // The observer reports the request once it has been issued, so the checks on the button
        // below are made with the request certainly under way.
        ASSERT_TRUE(run.until([&] { return run.requests.size() == 1; }));
        auto sending = run.host->findText("Sending…");
        ASSERT_EQ(sending.size(), 1u) << "the button says it is sending";
        EXPECT_TRUE(run.host->findText("Submit").empty());
        // The text object is the label, so the dimming is read from its parent, the button that
        // holds it.
        EXPECT_LT(sending[0].object->parent()->alpha, 1.0f) << "and is dimmed";

        // The timeout runs on the virtual clock, so the test does not take 15 real seconds. The
        // wait above has used a few 16 ms frames already; with 14,500 ms more the total should
        // still be under 15,000, and the next 600 carry it to at least 15,100.
        run.host->advance(14'500);
        EXPECT_EQ(run.alert(), nullptr) << "still waiting before 15 s";
        run.host->advance(600);
        ASSERT_NE(run.alert(), nullptr);
        EXPECT_EQ(run.alert()->title + " | " + run.alert()->message, sorry);
        run.engine().alerts.press("OK");
        run.host->advance(100);
        // The label has to change back, or the user could not tell that the form can be sent
        // again.
        EXPECT_EQ(run.host->findText("Submit").size(), 1u) << "the button is back";
        EXPECT_EQ(run.text("Name"), "Ann Lee");
        EXPECT_EQ(run.text("Email address"), "ann@example.org");
        if (isFeedback) {
            EXPECT_EQ(run.text("Feedback Comment"), "Hello");
        }
    }
}

TEST(TrustForms, ASecondSubmitWhileARequestIsUnderWaySendsNothing) {
    TempDir docs, data;
    Backend backend((data.path / "b.db3").string());
    ASSERT_TRUE(backend.up());
    for (const char* screen : {"register", "feedback"}) {
        SCOPED_TRACE(screen);
        TrustRun run(docs, backend.baseUrl());
        run.open(screen);
        run.fill("Name", "Ann");
        run.fill("Email address", "ann@example.org");
        if (std::string(screen) == "feedback") run.fill("Feedback Comment", "Once");
        ASSERT_TRUE(run.tapId("submit"));
        // The tap itself succeeds, since the button can still be found and pressed while it is
        // busy; what must not follow is a second request.
        ASSERT_TRUE(run.tapId("submit"));  // the next frame: the first request is still out
        run.until([&] { return run.alert() != nullptr || run.liveNatives() == 0; });
        // Gives a late second request time to show itself before the count is taken.
        run.host->advance(100);
        EXPECT_EQ(run.requests.size(), 1u);
    }
    // The database is shared by both rounds, so two rows mean one submission from each screen.
    EXPECT_EQ(stored(data.path / "b.db3").size(), 2u);
}

TEST(TrustForms, TheTabletHubSendsItsInlineFormAndLandsOnHome) {
    TempDir docs, data;
    Backend backend((data.path / "b.db3").string());
    ASSERT_TRUE(backend.up());
    TrustRun run(docs, backend.baseUrl(), "tablet");
    // On the tablet the form is part of the hub, so no separate register screen is opened.
    run.open("ferrowdale");
    run.fill("Name", "Ann Lee");
    run.fill("Email address", "ann@example.org");
    ASSERT_TRUE(run.tapId("submit"));
    EXPECT_EQ(run.awaitAlert(), "Submitted | Thank you for submitting your information");
    run.engine().alerts.press("OK");
    run.host->advance(800);
    // The phone returns from its form to the hub, but here the form is already on the hub, so the
    // app goes on to home.
    EXPECT_EQ(run.current(), "home");
    EXPECT_EQ(stored(data.path / "b.db3"),
              std::vector<std::string>{"membership|Ann Lee|ann@example.org|"});
}

TEST(TrustForms, TheCommentBoxFollowsTheScreenHeight) {
    // In these rows the box is the screen height less 434, up to a limit of 90: 480 gives 46 and
    // 510 gives 76, while 569 would give 135 and is held at 90. The rows sit on both sides of each
    // change of frame, between 59 and 60 and between 75 and 76.
    struct Case {
        float screenHeight, box;
        const char* frame;
    } cases[] = {
        {480, 46, "contact2"},   {493, 59, "contact2"},   {494, 60, "contact2-2"},
        {509, 75, "contact2-2"}, {510, 76, "contact2-3"}, {569, 90, "contact2-3"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(app::trustForms::commentBoxHeight(c.screenHeight), c.box) << c.screenHeight;
        // The frame is chosen from the box height, not the screen height, so the two functions
        // have to be used in this order.
        EXPECT_EQ(app::trustForms::commentFrameName(c.box), c.frame) << c.box;
    }
    TempDir docs;
    TrustRun run(docs, closedBaseUrl());
    run.open("feedback");
    // Checks that the screen itself uses these functions: the phone's box is at the limit of 90,
    // which calls for the tallest frame's image.
    EXPECT_TRUE(run.logged("HEIGHT IS: 90"));
    EXPECT_EQ(run.host->findImage("images/contact/contact2-3.png").size(), 1u);
}

TEST(TrustForms, AtTheLargestTextTheThankYouPanelStaysBetweenTheBars) {
    for (const char* device : {"phone", "tablet"}) {
        SCOPED_TRACE(device);
        TempDir docs, data;
        Backend backend((data.path / "b.db3").string());
        ASSERT_TRUE(backend.up());
        TrustRun run(docs, backend.baseUrl(), device);
        // Set before the screen opens, so that the form is laid out at the large size from the
        // beginning.
        ASSERT_TRUE(app::accessibility::setTextSize(200));
        run.open("feedback");
        run.fill("Name", "Ann Lee");
        run.fill("Email address", "ann@example.org");
        // The comment box and Submit lie below the fold: the page is scrolled to them.
        run.host->drag(160, 200, 0, -300, 300);  // from the intro, not a field
        // Lets the scrolling come to rest, so that the comment box and the button are no longer
        // moving when they are used.
        run.host->advance(3000);
        run.fill("Feedback Comment", "Kind staff");
        ASSERT_TRUE(run.tapId("submit"));
        const std::string start = "Thank you for taking the time";
        // Looks for a shown text that begins with these words; rfind with position 0 matches at
        // the start of the string alone. The cast skips shown objects that are not text.
        ASSERT_TRUE(run.until([&] {
            for (const auto& f : run.host->shown())
                if (auto* t = dynamic_cast<const engine::display::Text*>(f.object))
                    if (t->text().rfind(start, 0) == 0) return true;
            return false;
        }));
        run.host->advance(100);
        const auto thanks = run.host->findText(
            "Thank you for taking the time to leave feedback. Your feedback helps us to provide "
            "the best possible care and treatment for service users.");
        const auto back = run.host->findId("goBack");
        ASSERT_FALSE(thanks.empty());
        ASSERT_FALSE(back.empty());
        // Positions grow downwards, so the checks read from top to bottom: header, thanks, button,
        // bottom bar. Each lower edge may touch the next upper edge but not pass it.
        const auto t = thanks.front().bounds, b = back.front().bounds;
        EXPECT_GE(t.yMin, app::headerHeightSafe);
        EXPECT_LE(t.yMax, b.yMin) << "the button under the thanks";
        EXPECT_LE(b.yMax, app::contentHeight - 44) << "above the bottom bar";
        // The width is checked as well, because large text can run off the sides even when it fits
        // in height.
        EXPECT_GE(thanks.front().object->contentBounds().xMin, 0);
        EXPECT_LE(thanks.front().object->contentBounds().xMax, app::contentWidth);
    }
}
