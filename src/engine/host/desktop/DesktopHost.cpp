/*
 * Runs the app in a desktop window: reads the command line, opens the window, builds the engine
 * with the desktop's services and then loops over frames until the app quits. Control goes from
 * runDesktop through parseCommandLine, DesktopHost::open, start and run; each runFrame turns
 * waiting SDL events into engine input, advances the engine and draws only when there is a reason
 * to. The loop sleeps while nothing is due, and work posted from other threads wakes it through an
 * SDL event. Services are built on the engine or the host, so the order in which they are made and
 * freed matters.
 */
#include "engine/host/desktop/DesktopHost.hpp"

#include <SDL.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>

#include "engine/audio/Audio.hpp"
#include "engine/audio/sdl/SdlOutput.hpp"
#include "engine/core/Log.hpp"
#include "engine/host/desktop/Accessibility.hpp"
#include "engine/host/desktop/DesktopMotion.hpp"
#include "engine/native/AlertLayer.hpp"
#include "engine/net/desktop/DesktopReachability.hpp"
#include "engine/render/Renderer.hpp"
#include "engine/semantics/Semantics.hpp"
#include "engine/system/Notifications.hpp"

namespace fs = std::filesystem;

namespace engine::host::desktop {
namespace {

constexpr double frameMs = 1000.0 / 60.0;
/// The longest the loop sleeps with nothing due.
constexpr double maxIdleWaitMs = 5000;
constexpr const char* insteadHint =
    "; run `brivolen --headless --script FILE` instead, or `xvfb-run brivolen` for a virtual "
    "display";

// A variable set to nothing counts as unset, so callers need only test for null.
const char* env(const char* name) {
    const char* v = std::getenv(name);
    return v && *v ? v : nullptr;
}

fs::path defaultDocuments() {
    // A relative XDG_DATA_HOME is ignored, so the folder does not depend on where the app was
    // started.
    if (const char* xdg = env("XDG_DATA_HOME"); xdg && xdg[0] == '/')
        return fs::path(xdg) / "brivolen";
    const char* home = env("HOME");
    if (!home) {
        // Without HOME the user database is asked, and the current folder is the last resort.
        if (passwd* pw = getpwuid(getuid())) home = pw->pw_dir;
    }
    return fs::path(home ? home : ".") / ".local" / "share" / "brivolen";
}

bool startsWithNoCase(const std::string& s, const char* prefix) {
    size_t n = std::strlen(prefix);
    return s.size() >= n && strncasecmp(s.c_str(), prefix, n) == 0;
}

/// Starts `argv` detached (it outlives the app and leaves no zombie); true when it started.
bool spawnDetached(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // The pipe closes on a successful exec; a failed exec writes its errno into it.
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return false;
    pid_t child = fork();
    if (child < 0) {
        close(fds[0]);
        close(fds[1]);
        return false;
    }
    // The child forks again and exits at once, so the started program is passed to the system and
    // nobody here has to wait for it. _exit skips the exit handlers and buffered output copied
    // from the app.
    if (child == 0) {
        pid_t grandchild = fork();
        if (grandchild == 0) {
            close(fds[0]);
            execvp(argv[0], argv.data());
            int err = errno;
            ssize_t ignored = write(fds[1], &err, sizeof err);
            (void)ignored;
            _exit(127);
        }
        _exit(grandchild < 0 ? 1 : 0);
    }
    // The parent's own write end has to go, or the read below would not see the end of the pipe
    // and would hang after a successful start.
    close(fds[1]);
    int status = 0;
    waitpid(child, &status, 0);
    int err = 0;
    ssize_t n;
    // Blocks until the exec is settled: 0 bytes mean that it succeeded, and bytes carry an errno.
    // A signal during the wait only repeats the read.
    do n = read(fds[0], &err, sizeof err);
    while (n < 0 && errno == EINTR);
    close(fds[0]);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return false;
    if (n > 0) {
        core::log("cannot start " + args[0] + ": " + std::strerror(err));
        return false;
    }
    return true;
}

// The digit of a number key, on the main row or the keypad.
std::optional<std::string> digitOf(const SDL_Keysym& k) {
    if (k.mod & (KMOD_CTRL | KMOD_GUI | KMOD_ALT)) return std::nullopt;
    // SDL's codes for the main row are the ASCII digits, so the cast is enough. The keypad's codes
    // run from 1 to 9 with 0 after them, so 0 needs its own test below.
    if (k.sym >= SDLK_0 && k.sym <= SDLK_9) return std::string(1, static_cast<char>(k.sym));
    if (k.sym >= SDLK_KP_1 && k.sym <= SDLK_KP_9)
        return std::string(1, static_cast<char>('1' + (k.sym - SDLK_KP_1)));
    if (k.sym == SDLK_KP_0) return std::string("0");
    return std::nullopt;
}

std::optional<input::Key> keyOf(const SDL_Keysym& k) {
    using input::Key;
    bool command = (k.mod & (KMOD_CTRL | KMOD_GUI)) != 0;
    // Ctrl or the GUI key with a key other than these four falls through, so Ctrl+Left still gives
    // left.
    if (command) {
        switch (k.sym) {
            case SDLK_c:
                return Key::copy;
            case SDLK_v:
                return Key::paste;
            case SDLK_x:
                return Key::cut;
            case SDLK_a:
                return Key::selectAll;
            default:
                break;
        }
    }
    switch (k.sym) {
        case SDLK_BACKSPACE:
            return Key::backspace;
        case SDLK_DELETE:
            return Key::del;
        case SDLK_LEFT:
            return Key::left;
        case SDLK_RIGHT:
            return Key::right;
        case SDLK_UP:
            return Key::up;
        case SDLK_DOWN:
            return Key::down;
        case SDLK_HOME:
            return Key::home;
        case SDLK_END:
            return Key::end;
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            return Key::enter;
        case SDLK_ESCAPE:
            return Key::escape;
        case SDLK_TAB:
            return Key::tab;
        case SDLK_SPACE:
            return Key::space;
        default:
            return std::nullopt;
    }
}

}  // namespace

std::string defaultDocumentsDir() {
    return defaultDocuments().string();
}

std::string usage() {
    // Written by hand, so an option added to parseCommandLine needs its line here too. The
    // --headless, --export and --import forms are not options which that function takes.
    return "usage: brivolen [options]            the app in a window\n"
           "       brivolen --headless ...         the scripted headless run (see --headless "
           "--help)\n"
           "       brivolen --export FILE.csv|FILE.pdf [--docs DIR] [--with-safety-plan]\n"
           "                                       the mood diary written to a file (and the\n"
           "                                       safety plan beside it; with the option, in\n"
           "                                       the PDF report too)\n"
           "       brivolen --import FILE.csv [--docs DIR] [--skip-bad]\n"
           "                                       a diary file merged into the mood diary\n"
           "\n"
           "  --device NAME       phone (default), notch, tablet or android\n"
           "  --model M           the device's model name\n"
           "  --hardware H        the device's hardware identifier\n"
           "  --pixels WxH        the device's pixel size, e.g. 750x1334\n"
           "  --insets T,L,B,R    the safe-area insets in content units, e.g. 44,0,34,0\n"
           "  --scale S           window pixels per device pixel (default: fit the screen)\n"
           "  --preview           report the desktop preview environment (opens on home)\n"
           "  --docs DIR          the documents folder (default $XDG_DATA_HOME/brivolen,\n"
           "                      else ~/.local/share/brivolen)\n"
           "  --set KEY=VALUE     a setting, such as backendBaseUrl=http://127.0.0.1:8080/tovik/\n"
           "  --help              this list\n";
}

// Stops at the first mistake with `error` set; the options are then only partly filled and must
// not be used. The documents folder is made last, so a mistake in an option leaves no folder
// behind.
CommandLine parseCommandLine(int argc, char** argv) {
    CommandLine cl;
    auto& o = cl.options;
    std::vector<std::pair<std::string, std::string>> overrides;
    std::string docs;
    bool preview = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Takes the next argument as the value and moves `i` past it, whatever it looks like:
        // `--docs --preview` names a folder called --preview.
        auto value = [&](std::string& out) {
            if (i + 1 >= argc) {
                cl.error = a + " needs a value";
                return false;
            }
            out = argv[++i];
            return true;
        };
        std::string v;
        if (a == "--help" || a == "-h") {
            cl.help = true;
            return cl;
        } else if (a == "--preview") {
            preview = true;
        } else if (a == "--device") {
            if (!value(v)) return cl;
            cl.error = applyProfileOption(a, v, o.device);
            if (!cl.error.empty()) return cl;
        } else if (a == "--model" || a == "--hardware" || a == "--pixels" || a == "--insets") {
            if (!value(v)) return cl;
            overrides.emplace_back(a, v);
        } else if (a == "--scale") {
            if (!value(v)) return cl;
            char* end = nullptr;
            float s = std::strtof(v.c_str(), &end);
            // Rejects an empty value, trailing text as in 0.5x, and anything not above 0 or over
            // 8; written as !(s > 0) so that a NaN fails too.
            if (end == v.c_str() || *end || !(s > 0) || s > 8) {
                cl.error = "--scale takes a number above 0, e.g. 0.5";
                return cl;
            }
            o.windowScale = s;
        } else if (a == "--docs") {
            if (!value(docs)) return cl;
        } else if (a == "--set") {
            if (!value(v)) return cl;
            auto eq = v.find('=');
            if (eq == std::string::npos || eq == 0) {
                cl.error = "--set takes KEY=VALUE";
                return cl;
            }
            // Cut at the first =, so A=B=C sets A to B=C, and A= sets A to an empty value.
            o.settings[v.substr(0, eq)] = v.substr(eq + 1);
        } else if (a == "--now" || a == "--seed" || a == "--script" || a == "--monkey") {
            cl.error = a + " is for --headless runs only";
            return cl;
        } else {
            cl.error = "unknown option " + a + " (see --help)";
            return cl;
        }
    }
    // Applied after the loop, so that a single detail comes on top of --device in either order, as
    // in `--pixels 750x1334 --device tablet`.
    for (auto& [opt, val] : overrides) {
        cl.error = applyProfileOption(opt, val, o.device);
        if (!cl.error.empty()) return cl;
    }
    o.device.preview = preview;
    fs::path dir = docs.empty() ? defaultDocuments() : fs::path(docs);
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec || !fs::is_directory(dir)) {
        cl.error = "cannot make the documents folder " + dir.string() + ": " + ec.message();
        return cl;
    }
    o.device.documentsDir = dir.string();
    return cl;
}

std::string noDisplayReason() {
    const char* driver = env("SDL_VIDEODRIVER");
    if (driver && (std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "offscreen") == 0))
        return "";
    // Only the names are checked here; whether a display server answers is found out in
    // DesktopHost::open.
    if (env("DISPLAY") || env("WAYLAND_DISPLAY")) return "";
    return std::string("brivolen: there is no display to open a window on") + insteadHint;
}

bool openUrl(const std::string& url) {
    // The address goes to the program as one argument without a shell, so characters such as & or
    // ; are not read as shell syntax here.
    if (startsWithNoCase(url, "http://") || startsWithNoCase(url, "https://"))
        return spawnDetached({"xdg-open", url});
    // A folder of the user's own files (the documents folder after an export); only a folder
    // that is there, handed over as one argument.
    if (startsWithNoCase(url, "file://")) {
        std::error_code ec;
        if (fs::is_directory(url.substr(7), ec)) return spawnDetached({"xdg-open", url});
        core::log("no folder " + url.substr(7));
        return false;
    }
    if (startsWithNoCase(url, "tel:")) {
        core::log("no telephone on this device: " + url);
        return false;
    }
    core::log("nothing on this device opens " + url);
    return false;
}

std::unique_ptr<DesktopHost> DesktopHost::open(const DesktopOptions& options, std::string& error) {
    error = noDisplayReason();
    if (!error.empty()) return nullptr;
    // Each early return below destroys this half-built host, which works because the destructors
    // accept parts that were not made yet.
    std::unique_ptr<DesktopHost> host(new DesktopHost());
    // Only the kind of display that is there is tried, so a missing one prints no noise of its own.
    if (!env("SDL_VIDEODRIVER")) {
        if (env("DISPLAY") && !env("WAYLAND_DISPLAY"))
            SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
        else if (env("WAYLAND_DISPLAY") && !env("DISPLAY"))
            SDL_SetHint(SDL_HINT_VIDEODRIVER, "wayland");
    }
    if (!host->screen_.startVideo()) {
        error =
            std::string("brivolen: cannot open a window (") + SDL_GetError() + ")" + insteadHint;
        return nullptr;
    }
    // Where no display server answers, SDL quietly falls back to a driver without a screen;
    // a window nobody can see is no use, so that counts as no display too.
    const char* asked = env("SDL_VIDEODRIVER");
    const char* got = SDL_GetCurrentVideoDriver();
    // The driver in use is compared with the one asked for, so that SDL_VIDEODRIVER=dummy still
    // opens, while a fallback nobody asked for is refused.
    if (got && (std::strcmp(got, "offscreen") == 0 || std::strcmp(got, "dummy") == 0) &&
        !(asked && std::strcmp(asked, got) == 0)) {
        error = std::string("brivolen: no display answers at ") +
                (env("DISPLAY") ? env("DISPLAY") : "WAYLAND_DISPLAY") + insteadHint;
        return nullptr;
    }

    const auto& device = options.device;
    float k = options.windowScale;
    if (k <= 0) {
        // Fit the whole device into the usable part of the screen, leaving room for the title
        // bar, and never larger than the device itself.
        SDL_Rect usable{0, 0, 1280, 1024};
        SDL_GetDisplayUsableBounds(0, &usable);
        // For a device of 750x1334 on a 1280x1024 screen the width allows 1216 / 750 = 1.62 and
        // the height 976 / 1334 = 0.73; the smallest wins, which makes the window 549x976.
        k = std::min({1.0f,
                      static_cast<float>(usable.w) * 0.95f / static_cast<float>(device.pixelWidth),
                      static_cast<float>(usable.h - 48) / static_cast<float>(device.pixelHeight)});
        // Keeps the scale above zero even when the usable height is 48 or less.
        k = std::max(k, 0.1f);
    }
    int w = std::max(1, static_cast<int>(std::lround(static_cast<float>(device.pixelWidth) * k)));
    int h = std::max(1, static_cast<int>(std::lround(static_cast<float>(device.pixelHeight) * k)));
    auto failure =
        host->screen_.open({.x = SDL_WINDOWPOS_CENTERED,
                            .y = SDL_WINDOWPOS_CENTERED,
                            .width = w,
                            .height = h,
                            .windowFlags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI});
    if (failure == SdlWindow::Failure::window) {
        error =
            std::string("brivolen: cannot open a window (") + SDL_GetError() + ")" + insteadHint;
        return nullptr;
    }
    if (failure == SdlWindow::Failure::renderer) {
        error = std::string("brivolen: cannot draw in the window (") + SDL_GetError() + ")";
        return nullptr;
    }

    host->engine_ = std::make_unique<Engine>(host->clock_, device);
    semantics::attach(*host->engine_);  // Tab, Enter, Escape and the arrows
    auto& e = *host->engine_;
    e.system.seed(
        static_cast<uint32_t>(std::chrono::system_clock::now().time_since_epoch().count()));
    e.system.urlOpener = openUrl;
    e.system.canShowFolders = true;
    // The callbacks below keep this bare pointer. It stays valid when the unique_ptr is handed to
    // the caller, since the host object itself does not move.
    DesktopHost* self = host.get();
    e.system.badgeObserver = [self](int) { self->updateTitle(); };
    host->settings_ = options.settings;

    // The services whose backends are the desktop's: the sound card, reminders kept in the
    // documents folder, reachability by probing, alerts drawn as cards in the window.
    host->audio_ = std::make_unique<audio::sdl::SdlOutput>(e.audio->mixer(), true);
    // The backend has to exist first, as Notifications is built on it.
    e.notificationBackend =
        std::make_unique<system::desktop::DesktopNotifications>(device.documentsDir);
    e.notifications =
        std::make_unique<system::Notifications>(host->wallClock_, *e.notificationBackend);
    // Sets the starting state, because setFocused reports only changes.
    e.notifications->setApplicationState(host->focused_);
    e.reachability = std::make_unique<net::desktop::DesktopReachability>(e.queue);
    host->alerts_ = std::make_unique<native::AlertLayer>(e);
    e.tweens.motion.reducedBySystem = animationsTurnedOff();
    // Screen readers: the semantics tree on the accessibility bus. An action a reader asks for
    // is posted into the queue, whose wake (set in run) rouses the loop while the window sleeps.
    host->accessibility_ = DesktopAccessibility::start(e, [self](const display::Bounds& b) {
        // The corners are mapped first and the size is taken from their distance. With the window
        // at (100, 50) and corners at (10.4, 20) and (60.4, 40), the result is x 110, y 70, 50
        // wide and 20 high.
        int wx = 0, wy = 0;
        SDL_GetWindowPosition(self->window(), &wx, &wy);
        auto a = self->contentToWindow(b.xMin, b.yMin);
        auto z = self->contentToWindow(b.xMax, b.yMax);
        return ScreenRect{
            wx + static_cast<int>(std::lround(a[0])), wy + static_cast<int>(std::lround(a[1])),
            static_cast<int>(std::lround(z[0] - a[0])), static_cast<int>(std::lround(z[1] - a[1]))};
    });
    return host;
}

DesktopHost::~DesktopHost() {
    // The screens go first (they may still hold textures' owners and handlers), then what
    // draws and the window, with screen_ after every member declared below it.
    // The sound card stops pulling the mixer before the engine lets go of it.
    audio_.reset();
    // The bridge's thread stops before the engine it posts into goes.
    accessibility_.reset();
    alerts_.reset();
    engine_.reset();
}

void DesktopHost::start(const AppStart& start) {
    if (start) start(*engine_, settings_);
}

system::DisplayConfig DesktopHost::view() const {
    int ow = 1, oh = 1;
    // The output size is in pixels, which on a high-density screen can be more than the window's
    // own units; the picture is fitted to it.
    SDL_GetRendererOutputSize(screen_.sdl(), &ow, &oh);
    return render::fitTo(engine_->display, ow, oh);
}

std::array<float, 2> DesktopHost::windowToContent(float x, float y) const {
    // Mouse positions come in window units, not in the pixels view() uses, so the mapping needs
    // both the window and its renderer.
    return render::windowMapping(screen_.window(), screen_.sdl(), engine_->display).toContent(x, y);
}

std::array<float, 2> DesktopHost::contentToWindow(float x, float y) const {
    return render::windowMapping(screen_.window(), screen_.sdl(), engine_->display).toWindow(x, y);
}

void DesktopHost::updateTitle() {
    int n = engine_->system.badge();
    std::string title = n > 0 ? "Brivolen (" + std::to_string(n) + ")" : "Brivolen";
    SDL_SetWindowTitle(screen_.window(), title.c_str());
}

void DesktopHost::setFocused(bool focused) {
    // A repeated report is dropped here, so observers hear of changes only.
    if (focused == focused_) return;
    focused_ = focused;
    if (engine_->notifications) engine_->notifications->setApplicationState(focused);
    engine_->offerHostEvent(input::FocusChange{focused});
    // The desktop's switch may have changed while the window was in the background.
    if (focused) engine_->tweens.motion.reducedBySystem = animationsTurnedOff();
    // Copied because an observer may add or remove observers while it runs, which would break a
    // loop over the original list.
    auto observers = focusObservers;
    for (auto& fn : observers)
        if (fn) fn(focused);
}

void DesktopHost::handle(const SDL_Event& ev) {
    auto& e = *engine_;
    Uint32 id = SDL_GetWindowID(screen_.window());
    switch (ev.type) {
        case SDL_QUIT:
            // The app is told before the loop ends, since no new frame starts once running_ is
            // false; what it does on quitting has to happen within this call.
            e.offerHostEvent(input::Quit{});
            running_ = false;
            break;
        case SDL_WINDOWEVENT:
            if (ev.window.windowID != id) break;
            switch (ev.window.event) {
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                    setFocused(true);
                    break;
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    setFocused(false);
                    break;
                case SDL_WINDOWEVENT_CLOSE:
                    e.offerHostEvent(input::Quit{});
                    running_ = false;
                    break;
                case SDL_WINDOWEVENT_HIDDEN:
                case SDL_WINDOWEVENT_MINIMIZED:
                    e.system.setAway(true);
                    break;
                case SDL_WINDOWEVENT_SHOWN:
                case SDL_WINDOWEVENT_RESTORED:
                    e.system.setAway(false);
                    // What was drawn may be gone after hiding, while the content's signature is
                    // unchanged, so exposed_ forces the next draw.
                    exposed_ = true;
                    break;
                case SDL_WINDOWEVENT_EXPOSED:
                case SDL_WINDOWEVENT_RESIZED:
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                    exposed_ = true;
                    break;
                default:
                    break;
            }
            break;
        case SDL_MOUSEBUTTONDOWN:
            if (ev.button.windowID != id || ev.button.button != SDL_BUTTON_LEFT) break;
            // One press is followed at a time: a second press before the release is ignored, so
            // the engine does not get two begins in a row.
            if (!mouseDown_) {
                mouseDown_ = true;
                auto p = windowToContent(static_cast<float>(ev.button.x),
                                         static_cast<float>(ev.button.y));
                e.input.push(input::Phase::began, p[0], p[1]);
            }
            break;
        case SDL_MOUSEMOTION:
            if (ev.motion.windowID != id || !mouseDown_) break;
            {
                auto p = windowToContent(static_cast<float>(ev.motion.x),
                                         static_cast<float>(ev.motion.y));
                e.input.push(input::Phase::moved, p[0], p[1]);
            }
            break;
        case SDL_MOUSEBUTTONUP:
            if (ev.button.windowID != id || ev.button.button != SDL_BUTTON_LEFT || !mouseDown_)
                break;
            mouseDown_ = false;
            {
                auto p = windowToContent(static_cast<float>(ev.button.x),
                                         static_cast<float>(ev.button.y));
                e.input.push(input::Phase::ended, p[0], p[1]);
            }
            break;
        case SDL_TEXTINPUT:
            e.offerHostEvent(input::TextInput{ev.text.text});
            break;
        case SDL_TEXTEDITING:
            e.offerHostEvent(input::TextEditing{ev.edit.text, ev.edit.start});
            break;
        case SDL_KEYDOWN:
            if (auto key = keyOf(ev.key.keysym))
                e.offerHostEvent(input::KeyInput{*key, (ev.key.keysym.mod & KMOD_SHIFT) != 0});
            // With no text input open SDL sends no text, yet a screen may take digits from
            // the keyboard (a digit pad): they arrive as typed text.
            else if (!SDL_IsTextInputActive())
                if (auto digit = digitOf(ev.key.keysym)) e.offerHostEvent(input::TextInput{*digit});
            break;
        default:
            break;
    }
}

bool DesktopHost::runFrame() {
    SDL_Event ev;
    while (running_ && SDL_PollEvent(&ev)) handle(ev);
    if (!running_) return false;
    double now = clock_.nowMs();
    if (audio_) audio_->update(now);
    auto before = beforeFrame;
    for (auto& fn : before)
        if (fn) fn(now);
    engine_->frame();
    if (audio_) audio_->settle(clock_.nowMs());
    // Only a changed picture is drawn: an idle screen costs a digest of the tree, not a frame.
    std::uint64_t signature = render::frameSignature(engine_->stage, &engine_->overlay);
    // One of the three reasons is enough to draw, and all three are reset together afterwards, so
    // that the same change is not drawn twice.
    if (display::isDirty() || exposed_ || signature != drawnSignature_) {
        screen_.renderer()->draw(engine_->stage, &engine_->overlay, view(), clock_.nowMs());
        SDL_RenderPresent(screen_.sdl());
        display::clearDirty();
        drawnSignature_ = signature;
        exposed_ = false;
        ++framesDrawn_;
    }
    if (accessibility_) {
        ScreenRect place;
        // Asked also when nothing was drawn, because a moved window changes where the nodes are on
        // screen without changing the picture.
        SDL_GetWindowPosition(window(), &place.x, &place.y);
        SDL_GetWindowSize(window(), &place.width, &place.height);
        accessibility_->afterFrame(place, focused_, SDL_GetWindowTitle(window()));
    }
    return running_;
}

int DesktopHost::runFrames(int n) {
    // There is no sleep between these frames, so they run as fast as they can; a smaller count
    // than `n` means that the app quit.
    int ran = 0;
    while (ran < n && runFrame()) ++ran;
    return ran;
}

void DesktopHost::run() {
    // Completions posted by the audio and network threads wake the event wait below.
    Uint32 wakeEvent = SDL_RegisterEvents(1);
    // SDL returns this value when it has no event numbers left. Posted work then does not end the
    // sleep, which lasts about 5 seconds at most.
    if (wakeEvent != static_cast<Uint32>(-1))
        engine_->queue.setWake([wakeEvent] {
            SDL_Event ev{};
            ev.type = wakeEvent;
            // The event carries nothing and handle ignores it; its arrival is enough to end the
            // wait. SDL_PushEvent may be called from other threads.
            SDL_PushEvent(&ev);
        });
    double next = clock_.nowMs();
    while (runFrame()) {
        // `next` follows a fixed schedule instead of adding a pause after each frame, so the time
        // a frame takes comes out of the sleep: after 6 ms of work about 10.7 ms are left.
        next += frameMs;
        double now = clock_.nowMs();
        double due = engine_->nextFrameDueMs();
        // Audio may need a pass sooner than the engine does, so the earlier time decides.
        if (audio_) due = std::min(due, audio_->nextDueMs(now));
        if (due > next) {
            // Nothing moves: sleep in the event wait until the next timer or notification is
            // due, or until input, a window event or a posted completion arrives. The wait is
            // bounded so that a clock that jumped (a suspend) is noticed within seconds.
            double wait = std::min(due - now, maxIdleWaitMs);
            // Rounded up, so that a timer due in 0.4 ms does not give a wait of 0 and spin the
            // loop. With a null event SDL leaves what arrived in the queue, where runFrame picks
            // it up.
            if (wait > 0) SDL_WaitEventTimeout(nullptr, static_cast<int>(std::ceil(wait)));
            // The schedule starts afresh, so the time slept is not counted as missed frames.
            next = clock_.nowMs();
            continue;
        }
        // The cut to whole milliseconds does not add up over time: the rest is still in `next` and
        // comes back in a later pass.
        if (next > now)
            SDL_Delay(static_cast<Uint32>(next - now));
        else if (now - next > 250)
            next = now;  // fell far behind (a stall): do not race to catch up
    }
    // Posts that come after the loop no longer push events into an SDL that is about to shut down.
    engine_->queue.setWake(nullptr);
}

int runDesktop(int argc, char** argv, const AppStart& start) {
    CommandLine cl = parseCommandLine(argc, argv);
    // Help comes first and goes to stdout with exit code 0; a bad command line gives 2, and a
    // window that cannot open gives 1.
    if (cl.help) {
        std::fputs(usage().c_str(), stdout);
        return 0;
    }
    if (!cl.error.empty()) {
        std::fprintf(stderr, "brivolen: %s\n", cl.error.c_str());
        return 2;
    }
    std::string error;
    auto host = DesktopHost::open(cl.options, error);
    if (!host) {
        // Messages from open already begin with the program's name, so it is not added here as it
        // is above.
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    host->start(start);
    host->run();
    host.reset();
    return 0;
}

}  // namespace engine::host::desktop
