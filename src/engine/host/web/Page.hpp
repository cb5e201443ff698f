#pragma once
// The web host's rules that need no browser: the options a page address carries, the device
// profile a viewport makes, and which pointer events count, so one tap is taken once.
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/host/AppStart.hpp"
#include "engine/system/System.hpp"

namespace engine::host::web {

/// The test and profile options of a page address's query string, with the names and forms of
/// the headless driver's options: `now=YYYY-MM-DD HH:MM[:SS]`, `clock=virtual`, `seed=N`,
/// `set=KEY=VALUE` (repeatable), `device=NAME`.
struct PageOptions {
    std::optional<std::string> device;
    std::optional<std::time_t> now;
    bool virtualClock = false;
    std::optional<std::uint32_t> seed;
    Settings settings;
    /// One line for each option that could not be read (it is then left out).
    std::vector<std::string> errors;
};
/// Reads QUERY ("?a=b&c=d", the leading "?" optional; values percent-encoded, "+" a space).
PageOptions readPageOptions(std::string_view query);

/// The browser's viewport: its size in CSS pixels, device pixels per CSS pixel, and the safe
/// area's insets (`env(safe-area-inset-*)`) in CSS pixels.
struct Viewport {
    float width = 390, height = 844, pixelRatio = 1;
    float insetTop = 0, insetLeft = 0, insetBottom = 0, insetRight = 0;
};
/// The shortest side, in CSS pixels, from which a viewport is a tablet's.
inline constexpr float tabletSide = 600;
/// The profile of a device with that viewport: a tablet from `tabletSide` up, else a phone (one
/// with a notch where the top inset says so); its pixels are the viewport's device pixels and
/// its insets the safe area's, in content units.
system::DeviceProfile profileFromViewport(const Viewport& view);

/// Decides which pointer events reach the engine as the one finger. A browser reports a touch
/// as a finger and then again as a mouse event synthesised from it: the finger is taken, and a
/// mouse event is taken only while no finger is down nor lifted within `echoMs`. Of several
/// fingers the first down is followed until it lifts.
class PointerFilter {
  public:
    static constexpr double echoMs = 800;
    enum class Phase { down, move, up };
    /// A finger event; `finger` is the browser's identifier of the touch.
    bool finger(Phase phase, std::int64_t finger, double nowMs);
    /// A mouse event (the left button); `synthesised` where the browser or SDL made it from a
    /// touch.
    bool mouse(Phase phase, bool synthesised, double nowMs);
    /// Whether a finger or the mouse is down now (a lost "up" can be ended by the host).
    bool isDown() const { return fingerDown_ || mouseDown_; }

  private:
    bool fingerDown_ = false, mouseDown_ = false;
    std::int64_t finger_ = 0;
    double lastFingerMs_ = -1e300;
};

}  // namespace engine::host::web
