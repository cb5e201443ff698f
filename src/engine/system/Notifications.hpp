#pragma once
// Local notifications: the schedule, firing what is due in due order, the app-wide listener,
// the application state and the notification that launched the app. This scheduler is the same
// in both hosts; a NotificationBackend beneath it keeps the schedule across runs and shows what
// arrives while the app is not in front.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Clock.hpp"
#include "engine/core/Handle.hpp"

namespace engine::system {

/// What a scheduled notification carries.
struct NotificationContent {
    std::optional<std::string> alert;
    std::optional<int> badge;
    /// A sound file name from the app's resources ("1dbday.caf").
    std::optional<std::string> sound;
    std::map<std::string, std::string> custom;
};

/// A notification arriving at the app.
struct NotificationEvent {
    std::string type = "local";
    /// "active" while the app is in front, otherwise "inactive".
    std::string applicationState = "active";
    std::optional<std::string> alert;
    std::optional<int> badge;
    std::optional<std::string> sound;
    std::map<std::string, std::string> custom;
};

/// One entry of the schedule; dueMs is on the clock the scheduler was given.
struct PendingNotification {
    std::uint64_t id = 0;
    double dueMs = 0;
    NotificationContent content;
};

/// Where a host keeps the schedule and how it shows a notification outside the app.
class NotificationBackend {
  public:
    virtual ~NotificationBackend() = default;
    /// The schedule an earlier run left; read once, when the scheduler is made.
    virtual std::vector<PendingNotification> load() { return {}; }
    /// The whole schedule in due order, after it changed (at most once a frame).
    virtual void save(const std::vector<PendingNotification>& schedule) { (void)schedule; }
    /// One fell due while the app was not in front (or at any time, where
    /// `presentsInFront`): show it the way the system would.
    virtual void present(const NotificationEvent& event) { (void)event; }
    /// Whether the system shows each one even while the app is in front: a browser's page can
    /// have the focus yet sit unseen behind other windows, so there every one is shown.
    virtual bool presentsInFront() const { return false; }
    /// The app is scheduling a notification: a system that shows one only with the person's
    /// leave asks for it now, while the tap that saved it still counts as theirs.
    virtual void scheduling() {}
    /// Returns once every schedule handed to `save` is kept (on the disk, where it is kept
    /// there), for a change that must be whole before another process may read the schedule.
    virtual void flush() {}
};

/// A scheduled notification: valid until it fired or was cancelled.
class ScheduledNotification : public core::Handle {
  public:
    ScheduledNotification() = default;
    ScheduledNotification(std::shared_ptr<bool> alive, std::uint64_t id)
        : core::Handle(std::move(alive)), id_(id) {}
    std::uint64_t id() const { return id_; }

  private:
    std::uint64_t id_ = 0;
};

/// Event thread throughout.
class Notifications {
  public:
    using Listener = std::function<void(const NotificationEvent&)>;
    using ScheduledObserver = std::function<void(double seconds, const NotificationContent&)>;

    /// Due times are kept on CLOCK (the virtual clock headless, the wall clock on the desktop);
    /// CLOCK and BACKEND must outlive this. Loaded entries whose time already passed leave the
    /// schedule and are kept in `missedWhileClosed`.
    Notifications(const core::Clock& clock, NotificationBackend& backend);
    /// Writes a schedule change not yet saved.
    ~Notifications();
    Notifications(const Notifications&) = delete;
    Notifications& operator=(const Notifications&) = delete;

    /// Schedules CONTENT to arrive SECONDS from now (0 or less: at the next update).
    ScheduledNotification schedule(double seconds, NotificationContent content);
    void cancelAll();
    /// Saves a changed schedule now and waits until the backend has kept it, rather than at the
    /// next update.
    void flush();
    /// What is scheduled, in the order it will arrive.
    std::vector<PendingNotification> pending() const;
    /// What the schedule left by an earlier run held that fell due while the app was closed, in
    /// due order; where no system showed it then, the app tells of it at start-up.
    const std::vector<PendingNotification>& missedWhileClosed() const { return missed_; }

    /// The app-wide handler of arriving notifications (one; a new one replaces it).
    void setListener(Listener listener);
    /// Called by the loop once a frame: delivers every notification that is due, in due order,
    /// and saves a changed schedule. One scheduled during a delivery waits for the next frame.
    void update();
    /// When `update` next has work (a notification falls due, a change waits to be saved), in
    /// ms on the clock; infinity when nothing is scheduled.
    double nextDueMs() const;
    /// Delivers EVENT to the listener now (the driver's "notify" command, a tapped desktop
    /// notification).
    void deliver(const NotificationEvent& event);

    /// Whether the app is in front; the host sets it from window focus.
    void setApplicationState(bool active) { active_ = active; }
    bool isActive() const { return active_; }

    /// The notification that launched the app, set by the host before start-up reads it.
    void setLaunchNotification(NotificationEvent event) { launch_ = std::move(event); }
    const std::optional<NotificationEvent>& launchNotification() const { return launch_; }

    /// Hears every scheduling and cancel-all (the headless driver prints "notify:" lines).
    void setScheduledObserver(ScheduledObserver observer) {
        scheduledObserver_ = std::move(observer);
    }
    void setCancelAllObserver(std::function<void()> observer) {
        cancelAllObserver_ = std::move(observer);
    }

  private:
    struct Entry {
        PendingNotification pending;
        std::shared_ptr<bool> alive;
    };
    void insert(Entry entry);
    void save();

    const core::Clock& clock_;
    NotificationBackend& backend_;
    std::vector<Entry> entries_;  // in due order, ties in scheduling order
    std::vector<PendingNotification> missed_;
    std::uint64_t nextId_ = 1;
    bool dirty_ = false;
    bool active_ = true;
    Listener listener_;
    std::optional<NotificationEvent> launch_;
    ScheduledObserver scheduledObserver_;
    std::function<void()> cancelAllObserver_;
};

}  // namespace engine::system
