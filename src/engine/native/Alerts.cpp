#include "engine/native/Alerts.hpp"

#include <algorithm>

#include "engine/display/Display.hpp"

namespace engine::native {

AlertHandle Alerts::show(std::string title, std::string message, std::vector<std::string> buttons,
                         std::function<void(int)> onPress) {
    auto a = std::make_shared<Alert>();
    a->title = std::move(title);
    a->message = std::move(message);
    a->buttons = std::move(buttons);
    if (a->buttons.empty()) a->buttons.push_back("OK");
    a->onPress = std::move(onPress);
    alerts_.push_back(a);
    display::markDirty();
    if (onShow) onShow(*a);
    return AlertHandle(a);
}

void Alerts::cancel(const AlertHandle& handle) {
    auto a = handle.alert();
    if (!a) return;
    a->live.kill();
    std::erase(alerts_, a);
    display::markDirty();
}

void Alerts::cancelAll() {
    if (alerts_.empty()) return;
    for (auto& a : alerts_) a->live.kill();
    alerts_.clear();
    display::markDirty();
}

bool Alerts::pressIndex(int index) {
    if (alerts_.empty()) return false;
    auto a = alerts_.back();
    if (index < 1 || index > static_cast<int>(a->buttons.size())) return false;
    alerts_.pop_back();
    a->live.kill();
    display::markDirty();
    if (a->onPress) a->onPress(index);
    return true;
}

bool Alerts::press(const std::string& label) {
    if (alerts_.empty()) return false;
    auto& buttons = alerts_.back()->buttons;
    auto it = std::find(buttons.begin(), buttons.end(), label);
    if (it == buttons.end()) return false;
    return pressIndex(static_cast<int>(it - buttons.begin()) + 1);
}

}  // namespace engine::native
