// The desktop's notification schedule: kept in the documents folder across restarts.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/Clock.hpp"
#include "engine/core/Log.hpp"
#include "engine/host/desktop/DesktopNotifications.hpp"
#include "engine/system/Notifications.hpp"

namespace fs = std::filesystem;
using engine::host::desktop::DesktopNotifications;
using engine::system::NotificationContent;
using engine::system::NotificationEvent;
using engine::system::Notifications;

namespace {

// A fresh documents folder and a wall clock the test moves: 2027-01-15 around noon UTC.
struct DesktopNotificationsTest : ::testing::Test {
    static constexpr double kStart = 1'800'000'000'000.0;
    fs::path documents;
    engine::core::VirtualClock clock;
    std::vector<NotificationEvent> presented;
    std::vector<std::string> logLines;
    engine::core::LogSink oldSink;

    DesktopNotificationsTest() {
        std::string pattern = (fs::temp_directory_path() / "notify-desktop-XXXXXX").string();
        documents = ::mkdtemp(pattern.data());
        clock.set(kStart);
        oldSink = engine::core::setLogSink([this](const std::string& l) { logLines.push_back(l); });
    }
    ~DesktopNotificationsTest() override {
        engine::core::setLogSink(oldSink);
        fs::remove_all(documents);
    }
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

TEST_F(DesktopNotificationsTest, ScheduleSurvivesARestartAndDropsWhatFellDueWhileClosed) {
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
        notifications.schedule(7200,
                               {.alert = "", .badge = std::nullopt, .sound = "", .custom = {}});
        notifications.update();  // the frame hands the change to the writer
    }
    EXPECT_TRUE(fs::exists(file()));
    EXPECT_FALSE(fs::exists(file().string() + ".tmp"));

    clock.set(kStart + 120'000);  // closed for two minutes: "soon" was shown by the system
    std::vector<NotificationEvent> arrived;
    {
        auto store = backend();
        Notifications notifications(clock, store);
        notifications.setListener([&](const NotificationEvent& e) { arrived.push_back(e); });
        auto pending = notifications.pending();
        ASSERT_EQ(pending.size(), 2u);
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

        clock.set(kStart + 3'600'000);
        notifications.update();
        ASSERT_EQ(arrived.size(), 1u);
        EXPECT_EQ(arrived[0].alert, awkward.alert);
        EXPECT_EQ(arrived[0].custom, awkward.custom);
    }

    EXPECT_EQ(fileText().find("soon"), std::string::npos);
    auto store = backend();
    Notifications third(clock, store);
    ASSERT_EQ(third.pending().size(), 1u);
    EXPECT_EQ(third.pending()[0].dueMs, kStart + 7'200'000);
    EXPECT_TRUE(presented.empty());
}

TEST_F(DesktopNotificationsTest, OneFallingDueOutOfFocusIsAlsoADesktopNotification) {
    auto store = backend();
    Notifications notifications(clock, store);
    std::vector<NotificationEvent> arrived;
    notifications.setListener([&](const NotificationEvent& e) { arrived.push_back(e); });
    notifications.setApplicationState(false);
    notifications.schedule(
        1, {.alert = "Drink water", .badge = 1, .sound = "1collect.caf", .custom = {}});
    clock.set(kStart + 1'000);
    notifications.update();
    ASSERT_EQ(presented.size(), 1u);
    EXPECT_EQ(presented[0].alert, "Drink water");
    ASSERT_EQ(arrived.size(), 1u);
    EXPECT_EQ(arrived[0].applicationState, "inactive");
}

TEST_F(DesktopNotificationsTest, UnreadableEntriesAreSkippedNotTheWholeSchedule) {
    {
        auto store = backend();
        Notifications notifications(clock, store);
        notifications.schedule(600,
                               {.alert = "kept", .badge = 1, .sound = std::nullopt, .custom = {}});
    }
    {
        std::ofstream append(file(), std::ios::app | std::ios::binary);
        append << "garbage line\n"
               << "1800000900000\t1\t=bad escape \\q\t-\n"
               << "1800000900000\tx\t=badge\t-\n"
               << "1800000900000\t1\t=odd custom\t-\tkey\n"
               << "18000009";  // cut off mid-line
    }
    std::ofstream(file().string() + ".tmp") << "half written";

    auto store = backend();
    Notifications notifications(clock, store);
    ASSERT_EQ(notifications.pending().size(), 1u);
    EXPECT_EQ(notifications.pending()[0].content.alert, "kept");
    EXPECT_EQ(logLines, std::vector<std::string>{"notifications: skipped 5 unreadable entries"});
}
