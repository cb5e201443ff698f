#pragma once
// Local notifications in the headless host: the schedule lives in memory and the virtual clock
// fires it through Notifications::update(); what arrives while the app is not in front is
// recorded instead of shown.
#include <vector>

#include "engine/system/Notifications.hpp"

namespace engine::host::headless {

/// Event thread.
class HeadlessNotifications final : public system::NotificationBackend {
  public:
    void present(const system::NotificationEvent& event) override { shown_.push_back(event); }
    /// Every notification the system would have shown outside the app, oldest first.
    const std::vector<system::NotificationEvent>& shown() const { return shown_; }

  private:
    std::vector<system::NotificationEvent> shown_;
};

}  // namespace engine::host::headless
