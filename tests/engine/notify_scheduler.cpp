// The notification scheduler in the headless host: the virtual clock fires what is due.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Clock.hpp"
#include "engine/system/Notifications.hpp"
#include "engine/system/null/NullNotifications.hpp"

using engine::system::NotificationContent;
using engine::system::NotificationEvent;
using engine::system::Notifications;

namespace {

struct NotificationsTest : ::testing::Test {
    engine::core::VirtualClock clock;
    engine::system::null::NullNotifications backend;
    Notifications notifications{clock, backend};
    std::vector<NotificationEvent> arrived;

    NotificationsTest() {
        notifications.setListener([this](const NotificationEvent& e) { arrived.push_back(e); });
    }
    // Runs frames of 1/60 s up to MS, adding them up as a frame loop does.
    void advanceTo(double ms) {
        while (clock.nowMs() + 1000.0 / 120 < ms) {
            clock.set(clock.nowMs() + 1000.0 / 60);
            notifications.update();
        }
    }
    static NotificationContent content(const std::string& alert) {
        return {.alert = alert, .badge = 1, .sound = "1dbday.caf", .custom = {{"msg", "Reminder"}}};
    }
};

}  // namespace

TEST_F(NotificationsTest, FiresAfterNinetySecondsWithAllItsFields) {
    std::vector<std::pair<double, NotificationContent>> scheduled;
    notifications.setScheduledObserver(
        [&](double seconds, const NotificationContent& c) { scheduled.emplace_back(seconds, c); });
    auto handle = notifications.schedule(90, content("Call Sam"));
    ASSERT_EQ(scheduled.size(), 1u);
    EXPECT_EQ(scheduled[0].first, 90);
    EXPECT_EQ(scheduled[0].second.alert, "Call Sam");

    advanceTo(89'900);
    EXPECT_TRUE(arrived.empty());
    EXPECT_TRUE(handle.isValid());

    advanceTo(90'000);
    ASSERT_EQ(arrived.size(), 1u);
    const auto& e = arrived[0];
    EXPECT_EQ(e.type, "local");
    EXPECT_EQ(e.applicationState, "active");
    EXPECT_EQ(e.alert, "Call Sam");
    EXPECT_EQ(e.badge, 1);
    EXPECT_EQ(e.sound, "1dbday.caf");
    EXPECT_EQ(e.custom, (std::map<std::string, std::string>{{"msg", "Reminder"}}));
    EXPECT_FALSE(handle.isValid());
    EXPECT_TRUE(notifications.pending().empty());
    EXPECT_TRUE(backend.shown().empty());
}

// Sixty frames of 1000/60 ms add up to a hair less than a second for many whole seconds
// (1 s and 10 s among them); the notification must still arrive on that frame.
TEST_F(NotificationsTest, ArrivesOnTheFrameThatShowsItsSecondDespiteFrameRounding) {
    for (double seconds : {1.0, 10.0}) {
        clock.set(0);
        arrived.clear();
        notifications.schedule(seconds, content("tick"));
        advanceTo(seconds * 1000 - 20);
        EXPECT_TRUE(arrived.empty()) << seconds;
        advanceTo(seconds * 1000);
        EXPECT_EQ(arrived.size(), 1u) << seconds;
    }
}

TEST_F(NotificationsTest, CancelAllStopsTheOthers) {
    int cancels = 0;
    notifications.setCancelAllObserver([&] { ++cancels; });
    notifications.schedule(10, content("one"));
    auto two = notifications.schedule(20, content("two"));
    notifications.schedule(30, content("three"));
    advanceTo(15'000);
    ASSERT_EQ(arrived.size(), 1u);

    notifications.cancelAll();
    EXPECT_EQ(cancels, 1);
    EXPECT_FALSE(two.isValid());
    EXPECT_TRUE(notifications.pending().empty());
    advanceTo(60'000);
    EXPECT_EQ(arrived.size(), 1u);
}

TEST_F(NotificationsTest, ArriveInDueOrderWithTiesInSchedulingOrder) {
    for (auto [seconds, alert] : {std::pair{30.0, "c"}, {10.0, "a"}, {20.0, "b"}, {10.0, "a2"}})
        notifications.schedule(seconds, content(alert));
    std::vector<std::string> pendingOrder;
    for (const auto& p : notifications.pending()) pendingOrder.push_back(*p.content.alert);
    EXPECT_EQ(pendingOrder, (std::vector<std::string>{"a", "a2", "b", "c"}));

    clock.set(60'000);  // one long frame: all four are due together
    notifications.update();
    std::vector<std::string> order;
    for (const auto& e : arrived) order.push_back(*e.alert);
    EXPECT_EQ(order, (std::vector<std::string>{"a", "a2", "b", "c"}));
}

TEST_F(NotificationsTest, ListenerMayCancelAndScheduleWhileOneArrives) {
    notifications.setListener([this](const NotificationEvent& e) {
        arrived.push_back(e);
        if (e.alert == "first") {
            notifications.cancelAll();
            notifications.schedule(0, content("again"));
        }
    });
    notifications.schedule(5, content("first"));
    notifications.schedule(5, content("second"));
    clock.set(5'000);
    notifications.update();
    ASSERT_EQ(arrived.size(), 1u);
    EXPECT_EQ(notifications.pending().size(), 1u);  // "again" waits for the next frame
    notifications.update();
    ASSERT_EQ(arrived.size(), 2u);
    EXPECT_EQ(arrived[1].alert, "again");
}

TEST_F(NotificationsTest, OneArrivingOutOfFrontIsInactiveAndShownByTheSystem) {
    notifications.setApplicationState(false);
    notifications.schedule(1, content("away"));
    advanceTo(1'000);
    notifications.setApplicationState(true);
    notifications.schedule(
        1, {.alert = std::nullopt, .badge = std::nullopt, .sound = std::nullopt, .custom = {}});
    advanceTo(2'000);

    ASSERT_EQ(arrived.size(), 2u);
    EXPECT_EQ(arrived[0].applicationState, "inactive");
    EXPECT_EQ(arrived[1].applicationState, "active");
    EXPECT_FALSE(arrived[1].alert.has_value());
    EXPECT_FALSE(arrived[1].sound.has_value());
    ASSERT_EQ(backend.shown().size(), 1u);
    EXPECT_EQ(backend.shown()[0].alert, "away");
}

TEST(NotificationsBackend, OneThatShowsInFrontGetsEveryArrivalAndHearsEachScheduling) {
    // A browser shows a reminder whether its page is in front or not, and asks the person's
    // leave when one is scheduled, before its due time.
    struct Browser : engine::system::NotificationBackend {
        std::vector<std::string> shown;
        int asked = 0;
        void present(const NotificationEvent& e) override { shown.push_back(e.alert.value_or("")); }
        bool presentsInFront() const override { return true; }
        void scheduling() override { ++asked; }
    };
    engine::core::VirtualClock clock;
    Browser backend;
    Notifications notifications{clock, backend};
    notifications.schedule(1, {.alert = "in front"});
    notifications.setApplicationState(true);
    EXPECT_EQ(backend.asked, 1);
    EXPECT_TRUE(backend.shown.empty());
    clock.set(1'000);
    notifications.update();
    notifications.setApplicationState(false);
    notifications.schedule(1, {.alert = "away"});
    clock.set(2'000);
    notifications.update();
    EXPECT_EQ(backend.asked, 2);
    EXPECT_EQ(backend.shown, (std::vector<std::string>{"in front", "away"}));
}
