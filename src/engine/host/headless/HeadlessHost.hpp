#pragma once
// The headless host: the app on a virtual clock, with scripted touches and everything the
// outside world would see (URLs, badge, alerts) recorded. Tests and the driver run on it.
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/Engine.hpp"
#include "engine/audio/null/SilentSink.hpp"
#include "engine/core/Clock.hpp"
#include "engine/host/Inspect.hpp"
#include "engine/net/null/NullReachability.hpp"
#include "engine/system/null/NullNotifications.hpp"

namespace engine::host::headless {

/// One shown object as the driver and tests see it.
using host::Found;

class HeadlessHost {
  public:
    /// `startEpoch` is the local wall-clock time at which the virtual clock starts.
    HeadlessHost(system::DeviceProfile device, std::time_t startEpoch, uint32_t seed);
    ~HeadlessHost();

    Engine& engine() { return *engine_; }
    /// Runs every frame that falls within the next `ms` of virtual time.
    void advance(double ms);
    /// Runs exactly one frame.
    void step();
    /// Virtual time in ms since start.
    double now() const { return virtualNow_; }

    // One finger, in content units; each call runs one frame.
    void press(float x, float y);
    void move(float x, float y);
    void release(float x, float y);
    void tap(float x, float y);
    /// Press, move by (dx, dy) over `ms` one frame at a time, release.
    void drag(float x, float y, float dx, float dy, double ms = 200);

    /// Shown objects in draw order (back to front).
    std::vector<Found> shown() const;
    std::vector<Found> findText(const std::string& text) const;
    std::vector<Found> findId(const std::string& id) const;
    std::vector<Found> findImage(const std::string& path) const;
    /// The visible display tree in the driver's `dump` format.
    std::string dump() const;

    /// What was handed to the operating system.
    std::vector<std::string> openedUrls;
    /// Called before each frame with the frame's time (services that follow the clock).
    std::vector<std::function<void(double)>> beforeFrame;
    /// Extra lines for `dump` (native inputs), appended after the display tree.
    std::function<std::vector<std::string>()> dumpNatives;
    /// Set by the services as they are wired in: the driver's `fill`, `type`, `notify` and `shot`.
    std::function<bool(const std::string& placeholder, const std::string& text)> fillInput;
    std::function<bool(const std::string& text)> typeInput;
    std::function<void(const std::string& alert, const std::optional<std::string>& sound,
                       bool active)>
        deliverNotification;
    std::function<bool(const std::string& path)> writeShot;

    /// The silent sound sink, pulled in step with the virtual clock.
    audio::null::SilentSink& audio() { return *audio_; }
    /// Notifications the system showed outside the app (delivered while inactive).
    system::null::NullNotifications& notificationStore();
    /// The reachability a test drives.
    net::null::NullReachability& reachability();

  private:
    core::VirtualClock clock_;
    std::unique_ptr<Engine> engine_;
    std::unique_ptr<audio::null::SilentSink> audio_;
    std::time_t startEpoch_;
    long frameIndex_ = 0;
    double virtualNow_ = 0;
};

using host::escapeText;
using host::formatNumber;

}  // namespace engine::host::headless
