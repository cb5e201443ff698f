#pragma once
// The desktop host: the app in a real window, the mouse as the finger, at 60 frames a second.
// SDL's events are turned into the engine's own typed events here and nowhere else.
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Clock.hpp"
#include "engine/host/AppStart.hpp"
#include "engine/host/SdlWindow.hpp"
#include "engine/system/desktop/DesktopNotifications.hpp"

struct SDL_Window;
union SDL_Event;

namespace engine::native {
class AlertLayer;
}

namespace engine::audio::sdl {
class SdlOutput;
}

namespace engine::host::desktop {

class DesktopAccessibility;

struct DesktopOptions {
    system::DeviceProfile device = *system::presetProfile("phone");
    /// Window pixels per device pixel; 0 fits the window into the screen's usable area.
    float windowScale = 0;
    Settings settings;
};

/// The command line of a desktop run.
struct CommandLine {
    DesktopOptions options;
    bool help = false;
    std::string error;  ///< empty when the line was understood
};
/// Parses the options (profile options as the driver, `--scale`, `--preview`, `--docs`,
/// `--set`, `--help`); the documents folder defaults to $XDG_DATA_HOME/brivolen, else
/// ~/.local/share/brivolen, and is made when missing.
CommandLine parseCommandLine(int argc, char** argv);
/// The documents folder of a desktop run without `--docs`: $XDG_DATA_HOME/brivolen, else
/// ~/.local/share/brivolen.
std::string defaultDocumentsDir();
/// The `--help` text.
std::string usage();

/// Why no window can be opened here, as the one line to print; empty when one can be tried.
std::string noDisplayReason();

/// Opens a URL outside the app: http and https through xdg-open (the address passed as one
/// argument, never through a shell); "tel:" is logged and refused, as is anything else.
bool openUrl(const std::string& url);

/// One window running one app; event thread.
class DesktopHost {
  public:
    /// Opens the window and the platform; null with `error` set when there is no display.
    static std::unique_ptr<DesktopHost> open(const DesktopOptions& options, std::string& error);
    /// Shuts the screens down, then lets go of the platform, the renderer and the window.
    ~DesktopHost();
    DesktopHost(const DesktopHost&) = delete;
    DesktopHost& operator=(const DesktopHost&) = delete;

    Engine& engine() { return *engine_; }
    /// Runs the app's start-up once the platform is wired.
    void start(const AppStart& start);

    /// One frame: SDL's events, the engine's frame, and drawing when the picture changed.
    /// False once the window was closed.
    bool runFrame();
    /// Up to `n` frames without waiting between them (tests); returns how many ran.
    int runFrames(int n);
    /// Frames at 60 a second until the window is closed.
    void run();
    bool isRunning() const { return running_; }

    /// Whether the window has the keyboard focus: the app is "active".
    bool isFocused() const { return focused_; }
    /// Heard on every focus change, after the engine's host-event handlers.
    std::vector<std::function<void(bool focused)>> focusObservers;
    /// Called before each frame with the loop's time in ms (services that follow the clock).
    std::vector<std::function<void(double)>> beforeFrame;

    /// Window coordinates (SDL's mouse coordinates) to content units, and back.
    std::array<float, 2> windowToContent(float x, float y) const;
    std::array<float, 2> contentToWindow(float x, float y) const;
    SDL_Window* window() const { return screen_.window(); }
    /// How many frames were drawn (an idle screen draws none).
    long framesDrawn() const { return framesDrawn_; }

  private:
    DesktopHost() = default;
    void handle(const SDL_Event& event);
    void setFocused(bool focused);
    void updateTitle();
    system::DisplayConfig view() const;

    core::RealClock clock_;
    SdlWindow screen_;
    system::desktop::WallClock wallClock_;  ///< notification due times, comparable across runs
    std::unique_ptr<Engine> engine_;
    std::unique_ptr<audio::sdl::SdlOutput> audio_;
    std::unique_ptr<native::AlertLayer> alerts_;
    std::unique_ptr<DesktopAccessibility> accessibility_;  ///< null without a bus
    Settings settings_;
    bool running_ = true, focused_ = true, mouseDown_ = false, exposed_ = true;
    std::uint64_t drawnSignature_ = 0;
    long framesDrawn_ = 0;
};

/// Runs the app in a window with the process's arguments; returns the exit status.
int runDesktop(int argc, char** argv, const AppStart& start);

}  // namespace engine::host::desktop
