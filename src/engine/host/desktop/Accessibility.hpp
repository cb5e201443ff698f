#pragma once
// Screen readers on the desktop: the semantics tree handed to the accessibility bus after each
// frame in which it changed, and the actions a screen reader asks for run back on the event
// thread. The bus is served by the module brivolen-atspi on a thread of its own, so a reader's
// questions are answered while the app sleeps between frames; it is loaded only when a session
// bus is there to talk to.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/semantics/Semantics.hpp"

namespace engine {
class Engine;
}

namespace engine::host::desktop {

/// A node's rectangle in screen pixels.
struct ScreenRect {
    int x = 0, y = 0, width = 0, height = 0;
};

/// What the bridge shows at one moment: the tree, where each node is on screen (parallel to
/// `tree.nodes`) and the window's own state.
struct AccessibleView {
    semantics::Tree tree;
    std::vector<ScreenRect> rects;
    ScreenRect window;
    std::uint64_t focused = 0;  ///< the node with the keyboard focus; 0 when none
    bool active = true;         ///< the window has the keyboard focus
    std::string title;          ///< the window's title
};

/// What the bridge may ask of the app; called on the bridge's thread, so each only posts.
struct BridgeHooks {
    /// A screen reader asked node `id` to do `action` (with `value` for setValue).
    std::function<void(std::uint64_t id, semantics::Action action, std::string value)> perform;
};

/// The bus side, as the module makes it.
class AccessibilityBridge {
  public:
    virtual ~AccessibilityBridge() = default;
    /// Replaces what the bus shows and tells listening readers what changed; event thread.
    virtual void publish(AccessibleView view) = 0;
};

/// The module's entry: a bridge that serves the accessibility bus, or null (with `why` set)
/// when there is no bus to register with.
using StartBridgeFn = AccessibilityBridge* (*)(BridgeHooks hooks, std::string* why);
inline constexpr const char* bridgeModule = "brivolen-atspi.so";
inline constexpr const char* startBridgeEntry = "brivolenStartAccessibility";

/// The app's side of the bridge in a desktop run; event thread.
class DesktopAccessibility {
  public:
    /// Maps a rectangle in content units to screen pixels.
    using ToScreen = std::function<ScreenRect(const display::Bounds&)>;

    /// Loads the module and starts the bridge; null when the module or the bus is missing
    /// (said once in the log), or when NO_AT_BRIDGE=1 asks for none. An action a reader asks
    /// for is posted into the engine's queue, whose wake rouses a sleeping loop.
    static std::unique_ptr<DesktopAccessibility> start(Engine& engine, ToScreen toScreen);
    ~DesktopAccessibility();
    DesktopAccessibility(const DesktopAccessibility&) = delete;
    DesktopAccessibility& operator=(const DesktopAccessibility&) = delete;

    /// After each frame: hands a new view over when the tree, the focus, the window's place or
    /// its focus changed since the last one.
    void afterFrame(const ScreenRect& window, bool active, const std::string& title);

  private:
    DesktopAccessibility(Engine& engine, ToScreen toScreen);

    Engine& engine_;
    ToScreen toScreen_;
    std::unique_ptr<AccessibilityBridge> bridge_;
    std::shared_ptr<bool> alive_;  ///< false once this is gone: a posted action is dropped
    std::uint64_t revision_ = ~std::uint64_t{0}, focused_ = ~std::uint64_t{0};
    ScreenRect window_{-1, -1, -1, -1};
    bool active_ = false, published_ = false;
    std::string title_;
};

}  // namespace engine::host::desktop
