#pragma once
// The app on the headless phone at a chosen local time with a fresh documents folder, a diary
// seeded through the stores, and every scheduling and cancel-all recorded, for the calendar's
// and the reminder editor's tests.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "app/helpers/stores.hpp"
#include "engine/system/Notifications.hpp"
#include "engine/widget/PickerWheel.hpp"
#include "shell_fixture.hpp"

namespace calendartest {

using shelltest::TempDir;

inline std::time_t localTime(int year, int month, int day, int hour, int minute) {
    engine::system::DateTime t;
    t.year = year;
    t.month = month;
    t.day = day;
    t.hour = hour;
    t.min = minute;
    return engine::system::System::timeOf(t);
}

struct Scheduled {
    double seconds;
    engine::system::NotificationContent content;
};

// The documents folder, made before the app that runs on it.
struct FreshDocs {
    TempDir docs;
};

struct CalendarRun : FreshDocs, shelltest::AppRun {
    /// Schedulings and cancel-alls in order; a cancel-all is an entry with seconds -1.
    std::vector<Scheduled> events;

    /// Starts the app at a local time on a fresh documents folder.
    CalendarRun(int year, int month, int day, int hour, int minute,
                const std::string& device = "phone")
        : AppRun(docs.path, device, false, true, localTime(year, month, day, hour, minute)) {
        engine().notifications->setScheduledObserver(
            [this](double s, const engine::system::NotificationContent& c) {
                events.push_back({s, c});
            });
        engine().notifications->setCancelAllObserver([this] { events.push_back({-1, {}}); });
    }

    void openCalendar() {
        engine::scene::GotoOptions o;
        o.params.set("sceneName", "calendar").set("sceneInfoIndex", 1);
        engine().scenes.gotoScene("calendar", o);
        host->advance(100);
    }
    /// Opens My Moods straight, as the diary's button does.
    void openMoodTrends() {
        engine().scenes.gotoScene("moodTrends");
        host->advance(100);
    }

    bool shows(const std::string& text) const { return !host->findText(text).empty(); }
    /// Taps the top-most shown text; false when none is shown.
    bool tap(const std::string& text, size_t nth = 0) {
        auto found = host->findText(text);
        if (found.size() <= nth) return false;
        auto& f = nth ? found[nth] : found.back();
        host->tap(f.centerX(), f.centerY());
        host->advance(50);
        return true;
    }
    bool tapId(const std::string& id) {
        auto found = host->findId(id);
        if (found.empty()) return false;
        host->tap(found.back().centerX(), found.back().centerY());
        host->advance(50);
        return true;
    }
    /// The day number `day` of the shown grid.
    bool tapDay(int day) { return tap(std::to_string(day)); }
    std::string textOf(const std::string& id) const {
        auto found = host->findId(id);
        auto* t =
            found.empty() ? nullptr : dynamic_cast<engine::display::Text*>(found.front().object);
        return t ? t->text() : "";
    }
    std::string monthCaption() const { return textOf("monthCaption"); }
    std::string yearCaption() const { return textOf("yearCaption"); }
    /// Turns the editor's time picker to H:M.
    void pickTime(int hour, int minute) {
        auto found = host->findId("timePicker");
        ASSERT_FALSE(found.empty());
        auto* wheel = dynamic_cast<engine::widget::PickerWheel*>(found.front().object);
        ASSERT_NE(wheel, nullptr);
        wheel->selectRow(1, hour + 1);
        wheel->selectRow(2, minute + 1);
    }
    /// The last alert shown as "TITLE | MESSAGE".
    std::string frontAlert() const {
        const auto& standing = host->engine().alerts.standing();
        if (standing.empty()) return "";
        return standing.back()->title + " | " + standing.back()->message;
    }
    /// Runs frames until an alert stands, for work the app does on its own thread (an export);
    /// gives up after 1000 frames.
    void waitForAlert() {
        for (int i = 0; i < 1000 && frontAlert().empty(); ++i) {
            host->advance(20);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    void pressAlert(const std::string& label) {
        engine().alerts.press(label);
        host->advance(50);
    }
    int cancels() const {
        int n = 0;
        for (auto& e : events) n += e.seconds < 0;
        return n;
    }
    std::vector<Scheduled> scheduledOnly() const {
        std::vector<Scheduled> out;
        for (auto& e : events)
            if (e.seconds >= 0) out.push_back(e);
        return out;
    }
};

/// A reminder occurrence row for seeding.
inline app::stores::ReminderOccurrence occurrence(
    int year, int month, int day, const std::string& time, const std::string& text, int group,
    app::stores::Repeat repeat = app::stores::Repeat::never) {
    return {.year = year,
            .month = month,
            .day = day,
            .time = time,
            .text = text,
            .sound = 1,
            .curRepeat = repeat,
            .repeatId = group};
}

}  // namespace calendartest
