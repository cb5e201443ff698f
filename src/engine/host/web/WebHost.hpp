#pragma once
// The web host: the app in a browser page, drawn on its canvas at the device's pixel ratio, on
// the loop of the page's animation frames. SDL's emscripten events become the engine's own
// typed events here and nowhere else; a text input takes the phone's own keyboard through a
// hidden input of the page; the documents folder lives in the browser's storage.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Clock.hpp"
#include "engine/host/AppStart.hpp"
#include "engine/host/SdlWindow.hpp"
#include "engine/host/web/Page.hpp"

union SDL_Event;

namespace engine::native {
class AlertLayer;
class TextInput;
}  // namespace engine::native
namespace engine::host::web {
class WebMirror;
}
namespace engine::audio::sdl {
class SdlOutput;
}

namespace engine::host::web {

/// The documents folder: the browser's storage (IDBFS), copied in before the app starts.
inline constexpr const char* documentsFolder = "/documents";

/// One page running one app; the page's (only) thread.
class WebHost {
  public:
    /// Opens the canvas and the platform for the page's options; null with `error` set when
    /// the canvas cannot be drawn on.
    static std::unique_ptr<WebHost> open(const PageOptions& options, std::string& error);
    ~WebHost();
    WebHost(const WebHost&) = delete;
    WebHost& operator=(const WebHost&) = delete;

    Engine& engine() { return *engine_; }
    void start(const AppStart& start);

    /// One turn of the page's loop: its events, a frame (on a real clock), and drawing when the
    /// picture changed.
    void loop();
    /// The browser's events now, and one engine frame: run inside a touch's own handler, so a
    /// text input that takes focus from it may bring up the phone's keyboard.
    void pump();
    /// Runs one frame: on the virtual clock it moves the clock on by one frame first.
    void step();
    /// Draws the frame now, changed or not (the driver's `draw`, for timing).
    void drawNow();
    /// Advances the virtual clock by MS, frame by frame (the driver's `wait`).
    void advance(double ms);
    bool hasVirtualClock() const { return virtualClock_ != nullptr; }

    /// One finger, in content units; each call runs one frame (the driver's touches).
    void press(float x, float y);
    void move(float x, float y);
    void release(float x, float y);

    /// Content units to CSS pixels of the page, and back.
    std::array<float, 2> contentToPage(float x, float y) const;
    std::array<float, 2> pageToContent(float x, float y) const;

    /// The hidden input's text changed (the phone's keyboard typed, or deleted, or composed).
    void inputChanged(const std::string& text, bool submitted);
    /// Tab (0) or Escape (1) pressed in the hidden input, passed on to the app's keyboard.
    void inputKey(int which, bool shift);
    /// The documents folder was copied to the browser's storage, or failed to be.
    void documentsSynced(bool ok);
    /// Starts the copy of what was written and not yet copied, now (the page is being hidden,
    /// and its loop stops).
    void flushDocuments() { startSync(); }
    /// Asks for animation frames again after a rest: input arrived, a completion was posted,
    /// a timer fell due, or the driver ran a frame of its own.
    void wake();
    /// Whether the loop rests: no animation frames until something wakes it.
    bool isResting() const { return resting_; }

    /// Called before each frame with the loop's time (services that follow the clock).
    std::vector<std::function<void(double)>> beforeFrame;
    /// Heard once, when the first frame of the first screen after start-up has been drawn.
    std::function<void()> onFirstFrame;
    /// Heard once, when anything at all (the splash) was first drawn.
    std::function<void()> onFirstPaint;

  private:
    WebHost() = default;
    void handle(const SDL_Event& event);
    void followViewport();
    void followKeyboardFocus();
    void draw();
    void syncDocuments();
    void startSync();
    void rest();
    void setFocused(bool focused);
    system::DisplayConfig view() const;

    std::unique_ptr<core::Clock> clock_;
    core::VirtualClock* virtualClock_ = nullptr;
    long frameIndex_ = 0;
    SdlWindow screen_;
    std::unique_ptr<Engine> engine_;
    std::unique_ptr<audio::sdl::SdlOutput> audio_;
    std::unique_ptr<native::AlertLayer> alerts_;
    std::unique_ptr<WebMirror> mirror_;  ///< the screen reader's copy of the tree
    Settings settings_;
    bool deviceFromViewport_ = true;
    Viewport viewport_;
    PointerFilter pointer_;
    native::TextInput* shownInput_ = nullptr;
    std::array<float, 4> shownPlace_{};  ///< where the hidden input lies, in CSS pixels
    bool focused_ = true, exposed_ = true, firstFrameDrawn_ = false, firstPaintDrawn_ = false;
    std::uint64_t drawnSignature_ = 0;
    bool syncRunning_ = false, syncWanted_ = false;
    bool resting_ = false;
    long restTimer_ = 0;  ///< the browser's timeout that ends a rest at the next due time
    int syncFailures_ = 0;
    static constexpr int maxSyncTries = 3;
};

}  // namespace engine::host::web
