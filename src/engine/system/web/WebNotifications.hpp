#pragma once
// Local notifications in the web build. The schedule is kept in the documents folder in the
// desktop's file form, with wall-clock due times, so a reminder that fell due while the page was
// closed is told of at the next start; the browser's storage keeps that folder between visits.
// A reminder that falls due while the page is open is shown through the browser's Notification
// API, in front or not (a page with the focus may still be behind other windows); leave to show
// them is asked when the first one is scheduled. The browser cannot wake a closed page, so
// nothing arrives while it is closed.
#include <ctime>
#include <functional>
#include <optional>
#include <string>

#include "engine/core/Clock.hpp"
#include "engine/system/Notifications.hpp"

namespace engine::system::web {

/// Milliseconds since 1970: the browser's clock, or one that started at a given local time and
/// moves with the app's loop clock (a test's `now` option, the virtual clock).
class PageWallClock final : public core::Clock {
  public:
    /// LOOP must outlive this; with START it reads START plus the loop's time since now.
    PageWallClock(const core::Clock& loop, std::optional<std::time_t> start);
    double nowMs() const override;

  private:
    const core::Clock& loop_;
    std::optional<double> startMs_;
    double loopAtStart_ = 0;
};

struct WebNotificationOptions {
    /// The documents folder, where the schedule is kept.
    std::string documents;
    /// Called after the schedule file was written, so the page's storage keeps it.
    std::function<void()> saved;
    /// Hears the text of each notification the browser was asked to show.
    std::function<void(const std::string& text)> shown;
    /// Hears the person's answer to the question: "granted", "denied" or "default".
    std::function<void(const std::string& answer)> answered;
};

/// Event thread.
class WebNotifications final : public NotificationBackend {
  public:
    static constexpr const char* fileName = "scheduledNotifications.txt";

    WebNotifications(const core::Clock& loop, std::optional<std::time_t> start,
                     WebNotificationOptions options);
    ~WebNotifications() override;
    WebNotifications(const WebNotifications&) = delete;
    WebNotifications& operator=(const WebNotifications&) = delete;

    /// The clock to give the scheduler: due times that mean the same in the next visit.
    const core::Clock& clock() const { return clock_; }

    std::vector<PendingNotification> load() override;
    void save(const std::vector<PendingNotification>& schedule) override;
    void present(const NotificationEvent& event) override;
    void scheduling() override;
    bool presentsInFront() const override { return true; }

    /// The person answered the browser's question (called from the page).
    static void permissionAnswered(const char* answer);

  private:
    PageWallClock clock_;
    WebNotificationOptions options_;
    std::string file_;
    bool asked_ = false;
};

}  // namespace engine::system::web
