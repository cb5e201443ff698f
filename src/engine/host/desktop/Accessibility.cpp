#include "engine/host/desktop/Accessibility.hpp"

#include <cstdlib>
#include <cstring>

#include "engine/Engine.hpp"
#include "engine/core/Library.hpp"
#include "engine/core/Log.hpp"

namespace engine::host::desktop {

namespace {

bool equal(const ScreenRect& a, const ScreenRect& b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

}  // namespace

DesktopAccessibility::DesktopAccessibility(Engine& engine, ToScreen toScreen)
    : engine_(engine), toScreen_(std::move(toScreen)), alive_(std::make_shared<bool>(true)) {}

std::unique_ptr<DesktopAccessibility> DesktopAccessibility::start(Engine& engine,
                                                                  ToScreen toScreen) {
    // The same switch the desktop's own toolkits read: a session that wants no bridge says so.
    if (const char* off = std::getenv("NO_AT_BRIDGE"); off && std::strcmp(off, "1") == 0)
        return nullptr;
    const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (!bus || !*bus) {
        core::log("screen readers: no session bus, so none can read the app");
        return nullptr;
    }
    std::string why;
    void* entry = core::moduleEntry(bridgeModule, startBridgeEntry, why);
    if (!entry) {
        core::log("screen readers: no bridge, so none can read the app: " + why);
        return nullptr;
    }
    std::unique_ptr<DesktopAccessibility> self(
        new DesktopAccessibility(engine, std::move(toScreen)));
    BridgeHooks hooks;
    // The bridge's thread only posts; the action runs on the event thread at the next drain,
    // and is dropped when the host went away in the meantime.
    std::weak_ptr<bool> alive = self->alive_;
    Engine* e = &engine;
    hooks.perform = [alive, e](std::uint64_t id, semantics::Action action, std::string value) {
        e->queue.post([alive, e, id, action, value = std::move(value)] {
            if (alive.lock()) semantics::perform(*e, id, action, value);
        });
    };
    AccessibilityBridge* bridge = reinterpret_cast<StartBridgeFn>(entry)(std::move(hooks), &why);
    if (!bridge) {
        core::log("screen readers: " + why);
        return nullptr;
    }
    self->bridge_.reset(bridge);
    return self;
}

DesktopAccessibility::~DesktopAccessibility() {
    *alive_ = false;
    // The bridge's thread is joined here, before the engine it posts into goes.
    bridge_.reset();
}

void DesktopAccessibility::afterFrame(const ScreenRect& window, bool active,
                                      const std::string& title) {
    std::uint64_t revision = semantics::revision(engine_);
    std::uint64_t focused = semantics::focused(engine_);
    if (published_ && revision == revision_ && focused == focused_ && active == active_ &&
        equal(window, window_) && title == title_)
        return;
    published_ = true;
    revision_ = revision;
    focused_ = focused;
    active_ = active;
    window_ = window;
    title_ = title;
    AccessibleView view;
    view.tree = semantics::snapshot(engine_);
    view.rects.reserve(view.tree.nodes.size());
    for (const auto& node : view.tree.nodes) view.rects.push_back(toScreen_(node.bounds));
    view.window = window;
    view.focused = focused;
    view.active = active;
    view.title = title;
    bridge_->publish(std::move(view));
}

}  // namespace engine::host::desktop
