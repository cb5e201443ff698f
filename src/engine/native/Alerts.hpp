#pragma once
// System alerts: a title, a message and one or more buttons, reported by the 1-based index of
// the pressed button. Several can stand at once; the last shown is the front-most.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Handle.hpp"
#include "engine/display/Display.hpp"

namespace engine::native {

struct Alert {
    std::string title, message;
    std::vector<std::string> buttons;
    std::function<void(int index)> onPress;
    core::Liveness live;
    /// Where the alert layer drew it as the front-most card, content units (empty until it
    /// has): its card and its buttons, for the accessibility tree.
    display::Bounds card;
    std::vector<display::Bounds> buttonBounds;
};

class AlertHandle : public core::Handle {
  public:
    AlertHandle() = default;
    explicit AlertHandle(const std::shared_ptr<Alert>& a)
        : core::Handle(a->live.flag()), alert_(a) {}
    std::shared_ptr<Alert> alert() const { return alert_.lock(); }

  private:
    std::weak_ptr<Alert> alert_;
};

class Alerts {
  public:
    /// Shows an alert; `onPress` gets the 1-based index of the pressed button, on the event thread.
    AlertHandle show(std::string title, std::string message, std::vector<std::string> buttons,
                     std::function<void(int)> onPress = {});
    /// Closes an alert without a press.
    void cancel(const AlertHandle& handle);
    /// Presses a button of the front-most alert; false when there is none or no such button.
    bool press(const std::string& label);
    bool pressIndex(int index);
    const std::vector<std::shared_ptr<Alert>>& standing() const { return alerts_; }
    /// Told of each alert shown (the driver prints "alert: ...").
    std::function<void(const Alert&)> onShow;

  private:
    std::vector<std::shared_ptr<Alert>> alerts_;
};

}  // namespace engine::native
