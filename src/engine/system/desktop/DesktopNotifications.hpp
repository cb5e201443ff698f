#pragma once
// Local notifications in the desktop host. The schedule is kept in a file in the documents
// folder, with wall-clock due times, so reminders still arrive after the app was restarted;
// every change replaces the file whole (written beside it, then renamed over it), so a crash
// never leaves half a schedule. The writing, with its wait for the disk, happens on a thread of
// its own so that a save never stalls a frame. What falls due while the window is not focused
// is also shown as a desktop notification.
#include <filesystem>
#include <functional>
#include <memory>

#include "engine/core/Clock.hpp"
#include "engine/system/Notifications.hpp"

namespace engine::system::desktop {

/// Milliseconds since 1970 by the system's wall clock: the clock to give the desktop's
/// Notifications, so a due time means the same in the next run.
class WallClock final : public core::Clock {
  public:
    double nowMs() const override;
};

/// Event thread.
class DesktopNotifications final : public system::NotificationBackend {
  public:
    using Presenter = std::function<void(const system::NotificationEvent&)>;
    static constexpr const char* fileName = "scheduledNotifications.txt";

    /// Keeps the schedule in DOCUMENTS/scheduledNotifications.txt. PRESENTER shows a
    /// notification outside the app; without one, libnotify does.
    explicit DesktopNotifications(std::filesystem::path documents, Presenter presenter = {});
    /// Finishes writing the last schedule it was given.
    ~DesktopNotifications() override;
    DesktopNotifications(const DesktopNotifications&) = delete;
    DesktopNotifications& operator=(const DesktopNotifications&) = delete;

    std::vector<system::PendingNotification> load() override;
    void save(const std::vector<system::PendingNotification>& schedule) override;
    void present(const system::NotificationEvent& event) override;
    void flush() override;

  private:
    class Writer;
    std::filesystem::path file_;
    Presenter presenter_;
    std::unique_ptr<Writer> writer_;
};

}  // namespace engine::system::desktop
