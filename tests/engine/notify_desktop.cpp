// The desktop's notification schedule: kept in the documents folder across restarts.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/Clock.hpp"
#include "engine/core/Log.hpp"
#include "engine/system/Notifications.hpp"
#include "engine/system/desktop/DesktopNotifications.hpp"

namespace fs = std::filesystem;
using engine::system::NotificationContent;
using engine::system::NotificationEvent;
using engine::system::Notifications;
using engine::system::desktop::DesktopNotifications;

namespace {

// A fresh documents folder and a wall clock the test moves: 2027-01-15 around noon UTC.
struct DesktopNotificationsTest : ::testing::Test {
    // In milliseconds, as the clock and dueMs are, whereas schedule() takes seconds: schedule(60,
    // ...) at kStart falls due at kStart + 60,000.
    static constexpr double kStart = 1'800'000'000'000.0;
    fs::path documents;
    engine::core::VirtualClock clock;
    std::vector<NotificationEvent> presented;
    std::vector<std::string> logLines;
    engine::core::LogSink oldSink;

    DesktopNotificationsTest() {
        // mkdtemp() writes the folder's unique name over the X characters in place, so the pattern
        // has to be a writable string.
        std::string pattern = (fs::temp_directory_path() / "notify-desktop-XXXXXX").string();
        documents = ::mkdtemp(pattern.data());
        clock.set(kStart);
        // The sink holds `this`, so the destructor must put the old one back before logLines goes
        // away.
        oldSink = engine::core::setLogSink([this](const std::string& l) { logLines.push_back(l); });
    }
    ~DesktopNotificationsTest() override {
        engine::core::setLogSink(oldSink);
        fs::remove_all(documents);
    }
    // Each call opens the same folder anew, which is how the tests play a restart. Its callback
    // records into `presented`, so notifications shown by different backends of one test gather
    // there.
    DesktopNotifications backend() {
        return DesktopNotifications(documents,
                                    [this](const NotificationEvent& e) { presented.push_back(e); });
    }
    fs::path file() const { return documents / DesktopNotifications::fileName; }
    std::string fileText() const {
        std::ifstream in(file(), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
};

}  // namespace

TEST_F(DesktopNotificationsTest, ScheduleSurvivesARestartAndSetsAsideWhatFellDueWhileClosed) {
    // The texts hold what the file's format uses for itself: tabs between fields, line breaks
    // between entries, "=" before a text, a lone "-" and backslashes. The literal backslash
    // followed by "n" must not come back as a line break, and the empty key and value must survive
    // too.
    const NotificationContent awkward{
        .alert = "Tab\there, line\nbreak, back\\slash \\n, caf\xC3\xA9 \xF0\x9F\x98\x80",
        .badge = 1,
        .sound = std::nullopt,
        .custom = {{"msg", "Reminder"}, {"", ""}, {"k\tey", "-"}, {"=", "\r"}}};
    {
        auto store = backend();
        Notifications notifications(clock, store);
        notifications.schedule(60,
                               {.alert = "soon", .badge = 1, .sound = "1sound6.caf", .custom = {}});
        notifications.schedule(3600, awkward);
        // An empty sound is not the same as no sound. This entry has the one and `awkward` the
        // other, and both must come back as they were.
        notifications.schedule(7200,
                               {.alert = "", .badge = std::nullopt, .sound = "", .custom = {}});
        notifications.update();  // the frame hands the change to the writer
    }
    EXPECT_TRUE(fs::exists(file()));
    // Both objects of the first run are gone by now, so the writing is over: the schedule is in
    // place and no temporary file is left beside it.
    EXPECT_FALSE(fs::exists(file().string() + ".tmp"));

    clock.set(kStart + 120'000);  // closed for two minutes: "soon" fell due meanwhile
    std::vector<NotificationEvent> arrived;
    {
        auto store = backend();
        Notifications notifications(clock, store);
        // What fell due while closed is sorted out during construction, before a listener can be
        // set. It is offered here and is not delivered as an arrival, as the first update() below
        // confirms.
        ASSERT_EQ(notifications.missedWhileClosed().size(), 1u);
        EXPECT_EQ(notifications.missedWhileClosed()[0].content.alert, "soon");
        notifications.setListener([&](const NotificationEvent& e) { arrived.push_back(e); });
        auto pending = notifications.pending();
        ASSERT_EQ(pending.size(), 2u);
        // The due time is kept as a point in time, so the two minutes spent closed do not shift
        // it.
        EXPECT_EQ(pending[0].dueMs, kStart + 3'600'000);
        EXPECT_EQ(pending[0].content.alert, awkward.alert);
        EXPECT_EQ(pending[0].content.badge, awkward.badge);
        EXPECT_EQ(pending[0].content.sound, awkward.sound);
        EXPECT_EQ(pending[0].content.custom, awkward.custom);
        EXPECT_EQ(pending[1].content.alert, "");
        EXPECT_EQ(pending[1].content.badge, std::nullopt);
        EXPECT_EQ(pending[1].content.sound, "");
        notifications.update();
        EXPECT_TRUE(arrived.empty());

        // The clock stands exactly on the due time, which already counts as due.
        clock.set(kStart + 3'600'000);
        notifications.update();
        ASSERT_EQ(arrived.size(), 1u);
        EXPECT_EQ(arrived[0].alert, awkward.alert);
        EXPECT_EQ(arrived[0].custom, awkward.custom);
    }

    // The second run must have rewritten the file without the missed entry, or it would be
    // reported again at every start.
    EXPECT_EQ(fileText().find("soon"), std::string::npos);
    auto store = backend();
    Notifications third(clock, store);
    // The entry delivered in the second run is gone too, which leaves the one due after 7,200 s.
    ASSERT_EQ(third.pending().size(), 1u);
    EXPECT_EQ(third.pending()[0].dueMs, kStart + 7'200'000);
    // The application was not put out of focus in this test, so the arrival went to the listener
    // alone.
    EXPECT_TRUE(presented.empty());
}

TEST_F(DesktopNotificationsTest, OneFallingDueOutOfFocusIsAlsoADesktopNotification) {
    auto store = backend();
    Notifications notifications(clock, store);
    std::vector<NotificationEvent> arrived;
    notifications.setListener([&](const NotificationEvent& e) { arrived.push_back(e); });
    // From here the application counts as out of focus, which the event reports as "inactive".
    notifications.setApplicationState(false);
    notifications.schedule(
        1, {.alert = "Drink water", .badge = 1, .sound = "1collect.caf", .custom = {}});
    clock.set(kStart + 1'000);
    notifications.update();
    // Out of focus, the same notification goes both ways: to the desktop and to the listener.
    ASSERT_EQ(presented.size(), 1u);
    EXPECT_EQ(presented[0].alert, "Drink water");
    ASSERT_EQ(arrived.size(), 1u);
    EXPECT_EQ(arrived[0].applicationState, "inactive");
}

TEST_F(DesktopNotificationsTest, UnreadableEntriesAreSkippedNotTheWholeSchedule) {
    {
        auto store = backend();
        Notifications notifications(clock, store);
        // No update() follows, yet the entry has to be in the file once this block ends.
        notifications.schedule(600,
                               {.alert = "kept", .badge = 1, .sound = std::nullopt, .custom = {}});
    }
    {
        std::ofstream append(file(), std::ios::app | std::ios::binary);
        // Five bad entries follow the good one: no fields at all, an unknown escape, a badge that
        // isn't a number, a custom key without a value and a line cut short. The due time in the
        // middle three is 900 s after kStart, so an entry wrongly accepted would show up as
        // pending.
        append << "garbage line\n"
               << "1800000900000\t1\t=bad escape \\q\t-\n"
               << "1800000900000\tx\t=badge\t-\n"
               << "1800000900000\t1\t=odd custom\t-\tkey\n"
               << "18000009";  // cut off mid-line
    }
    // A temporary file left by an interrupted write must not be taken for the schedule.
    std::ofstream(file().string() + ".tmp") << "half written";

    auto store = backend();
    Notifications notifications(clock, store);
    ASSERT_EQ(notifications.pending().size(), 1u);
    EXPECT_EQ(notifications.pending()[0].content.alert, "kept");
    // Comparing the whole log shows that the five are reported in one line and that nothing else
    // was logged.
    EXPECT_EQ(logLines, std::vector<std::string>{"notifications: skipped 5 unreadable entries"});
}

// A long schedule in the worst order for inserting one by one (latest first), with LF or with
// CR LF line endings: read whole, in due order, the past entries set aside in due order too.
TEST_F(DesktopNotificationsTest, ALongScheduleInAnyOrderAndLineEndingLoadsSorted) {
    for (const char* ending : {"\n", "\r\n"}) {
        const int count = 100000;
        std::string text = std::string("brivolen notifications 1") + ending;
        // Counting down puts the latest first. Entry r1 is due 1 s after kStart and r9 after 9 s,
        // while r10 lies 10 s before it and r100000 lies 100,000 s before.
        for (int i = count; i >= 1; --i) {
            // Every tenth entry is already past; the rest are due over the coming days.
            long long due = static_cast<long long>(kStart) + (i % 10 == 0 ? -i : i) * 1000LL;
            // The fields are the due time, the badge, the alert and the sound, each text led by
            // "=", and then custom keys and values in pairs.
            text += std::to_string(due) + "\t1\t=r" + std::to_string(i) +
                    "\t=1dbday.caf\tmsg\tReminder" + ending;
        }
        {
            // The block closes the stream, so the text is on disk before the backend reads it.
            // Truncating removes what the round with the other line ending left behind.
            std::ofstream out(file(), std::ios::binary | std::ios::trunc);
            out << text;
        }
        auto store = backend();
        Notifications notifications(clock, store);
        auto pending = notifications.pending();
        // One in ten is past: 100,000 - 10,000 = 90,000 are still pending.
        ASSERT_EQ(pending.size(), static_cast<size_t>(count - count / 10)) << "ending " << ending;
        EXPECT_TRUE(std::is_sorted(pending.begin(), pending.end(),
                                   [](auto& a, auto& b) { return a.dueMs < b.dueMs; }));
        EXPECT_EQ(pending.front().content.alert, "r1");
        EXPECT_EQ(pending.front().content.sound, "1dbday.caf");
        // This is the last field on its line, so a carriage return left over from CR LF would show
        // here.
        EXPECT_EQ(pending.front().content.custom.at("msg"), "Reminder");
        const auto& missed = notifications.missedWhileClosed();
        ASSERT_EQ(missed.size(), static_cast<size_t>(count / 10));
        // The oldest missed entry comes first: r100000 is the furthest back and r10 the most
        // recent.
        EXPECT_EQ(missed.front().content.alert, "r" + std::to_string(count));
        EXPECT_EQ(missed.back().content.alert, "r10");
        for (auto& l : logLines) EXPECT_EQ(l.find("skipped"), std::string::npos) << l;
    }
}
