#pragma once
// Local notifications with no system behind them, the headless host's: the schedule lives in memory
// and the virtual clock fires it through Notifications::update(); what arrives while the app is not
// in front is recorded instead of shown.
#include <vector>

#include "engine/system/Notifications.hpp"

namespace engine::system::null {

/// Event thread.
class NullNotifications final : public NotificationBackend {
  public:
    void present(const NotificationEvent& event) override { shown_.push_back(event); }
    /// Every notification the system would have shown outside the app, oldest first.
    const std::vector<NotificationEvent>& shown() const { return shown_; }

  private:
    std::vector<NotificationEvent> shown_;
};

}  // namespace engine::system::null
