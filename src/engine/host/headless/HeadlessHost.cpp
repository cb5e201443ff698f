/*
 * Runs an Engine on virtual time, with silent sound and with services that record or are driven by
 * the caller. Touches and advance all go through step, which sets the clock, runs the beforeFrame
 * callbacks and then the engine's frame. The clock stands at the last frame's time, while
 * virtualNow_ can lie between two frames.
 */
#include "engine/host/headless/HeadlessHost.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/audio/Audio.hpp"
#include "engine/semantics/Semantics.hpp"
#include "engine/system/Notifications.hpp"

namespace engine::host::headless {
namespace {
constexpr double frameMs = 1000.0 / 60.0;

// The driver's `fill`, `type` and the native lines of `dump`.
void wireNatives(HeadlessHost& host) {
    Engine* engine = &host.engine();
    host.fillInput = [engine](const std::string& placeholder, const std::string& text) {
        return host::fillInput(*engine, placeholder, text);
    };
    host.typeInput = [engine](const std::string& text) { return host::typeInput(*engine, text); };
    host.dumpNatives = [engine] { return nativeLines(*engine); };
}

}  // namespace

HeadlessHost::HeadlessHost(system::DeviceProfile device, std::time_t startEpoch, uint32_t seed)
    : startEpoch_(startEpoch) {
    engine_ = std::make_unique<Engine>(clock_, std::move(device));
    semantics::attach(*engine_);  // Tab, Enter, Escape and the arrows
    engine_->system.seed(seed);
    // Whole seconds only: at 2500 ms of virtual time this is startEpoch_ + 2. The lambdas here
    // capture this, so the host must stay at one address.
    engine_->system.wallClock = [this] {
        return startEpoch_ + static_cast<std::time_t>(std::floor(virtualNow_ / 1000.0));
    };
    engine_->system.urlOpener = [this](const std::string& url) {
        openedUrls.push_back(url);
        return true;
    };
    engine_->notificationBackend = std::make_unique<HeadlessNotifications>();
    // Made after the backend, because it is given a reference to it.
    engine_->notifications =
        std::make_unique<system::Notifications>(clock_, *engine_->notificationBackend);
    engine_->reachability = std::make_unique<HeadlessReachability>();
    audio_ = std::make_unique<audio::null::SilentSink>(engine_->audio->mixer());
    beforeFrame.push_back([this](double t) { audio_->advanceTo(t); });
    deliverNotification = [this](const std::string& alert, const std::optional<std::string>& sound,
                                 bool active) {
        system::NotificationEvent event;
        event.applicationState = active ? "active" : "inactive";
        event.alert = alert;
        event.sound = sound;
        engine_->notifications->deliver(event);
    };
    wireNatives(*this);
}

HeadlessHost::~HeadlessHost() {
    // Callbacks go first because they may use the sink or the engine, then the sink, which was
    // built on the engine's mixer.
    beforeFrame.clear();
    audio_.reset();
    engine_.reset();
}

// The cast holds only while the backend is the one the constructor installed; putting another type
// in the engine breaks it.
HeadlessNotifications& HeadlessHost::notificationStore() {
    return static_cast<HeadlessNotifications&>(*engine_->notificationBackend);
}

HeadlessReachability& HeadlessHost::reachability() {
    return static_cast<HeadlessReachability&>(*engine_->reachability);
}

void HeadlessHost::step() {
    ++frameIndex_;
    // Multiplied rather than summed, so rounding errors don't pile up over a long run: frame 60
    // falls at 1000 ms.
    double t = frameIndex_ * frameMs;
    clock_.set(t);
    virtualNow_ = std::max(virtualNow_, t);
    for (auto& fn : beforeFrame) fn(t);
    engine_->frame();
}

void HeadlessHost::advance(double ms) {
    // From 0, advance(40) runs the frames at 16.67 and 33.33 ms and leaves virtualNow_ at 40; a
    // further advance(10) reaches the frame at 50. The small tolerance keeps rounding from
    // dropping a frame that falls right on the target.
    double target = virtualNow_ + ms;
    while ((frameIndex_ + 1) * frameMs <= target + 1e-6) step();
    virtualNow_ = target;
}

void HeadlessHost::press(float x, float y) {
    engine_->input.push(input::Phase::began, x, y);
    step();
}
void HeadlessHost::move(float x, float y) {
    engine_->input.push(input::Phase::moved, x, y);
    step();
}
void HeadlessHost::release(float x, float y) {
    engine_->input.push(input::Phase::ended, x, y);
    step();
}
void HeadlessHost::tap(float x, float y) {
    press(x, y);
    release(x, y);
}

void HeadlessHost::drag(float x, float y, float dx, float dy, double ms) {
    press(x, y);
    // 200 ms gives 12 moves, or 14 frames with the press and release. At least one move is made
    // even for 0 ms, and the last one lands exactly where the release does.
    int frames = std::max(1, static_cast<int>(std::lround(ms / frameMs)));
    for (int i = 1; i <= frames; ++i) {
        float p = static_cast<float>(i) / frames;
        move(x + dx * p, y + dy * p);
    }
    release(x + dx, y + dy);
}

std::vector<Found> HeadlessHost::shown() const {
    return shownObjects(*engine_);
}

std::vector<Found> HeadlessHost::findText(const std::string& text) const {
    // The namespace is needed: a plain findText would name this member.
    return host::findText(*engine_, text);
}

std::vector<Found> HeadlessHost::findId(const std::string& id) const {
    return host::findId(*engine_, id);
}

std::vector<Found> HeadlessHost::findImage(const std::string& path) const {
    return host::findImage(*engine_, path);
}

std::string HeadlessHost::dump() const {
    // Calling an empty std::function throws, so an unset dumpNatives counts as no extra lines.
    return dumpTree(*engine_, dumpNatives ? dumpNatives() : std::vector<std::string>{});
}

}  // namespace engine::host::headless
