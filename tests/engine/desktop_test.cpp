// The desktop host: its command line, the no-display message, opening addresses, and the real
// window loop under a virtual X display, driven by injected SDL events.
#include <SDL.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <thread>

#include "engine/core/Log.hpp"
#include "engine/host/desktop/DesktopHost.hpp"
#include "engine/host/desktop/DesktopMotion.hpp"
#include "support/privateX.hpp"
#include "support/testSupport.hpp"

namespace fs = std::filesystem;
using namespace engine;
using namespace engine::host::desktop;

namespace {

/// Sets an environment variable for the life of the object, then puts the old value back.
class ScopedEnv {
  public:
    // The old value is copied into a string before anything is set, because the pointer from
    // getenv may not survive a later setenv. A null value unsets the variable for the scope.
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    // Scopes on the same name may nest, as they are undone in reverse order: with DISPLAY unset
    // and then set to ":9876", the inner object unsets it again and the outer one brings back what
    // the process started with.
    ~ScopedEnv() {
        if (old_)
            setenv(name_.c_str(), old_->c_str(), 1);
        else
            unsetenv(name_.c_str());
    }

  private:
    std::string name_;
    // Empty when the variable was not set at all, which differs from set to an empty string: the
    // first is unset again at the end, the second is written back.
    std::optional<std::string> old_;
};

using testsupport::TempDir;

// The pointers in argv reach into this function's own copy of the strings, so they hold only until
// parseCommandLine returns. The array has no closing null; the count alone bounds it.
CommandLine parse(std::vector<std::string> args) {
    // The program name has to go in before the pointers are taken, since an insert moves the
    // strings or reallocates them.
    args.insert(args.begin(), "brivolen");
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    return parseCommandLine(static_cast<int>(argv.size()), argv.data());
}

TEST(DesktopCommandLine, ProfileScaleAndSettings) {
    TempDir docs("brivolen-desk-docs");
    auto cl = parse({"--device", "tablet", "--pixels", "1000x1500", "--scale", "0.5", "--preview",
                     "--set", "backendBaseUrl=http://127.0.0.1:9/x=y", "--docs",
                     (docs.path / "d").string()});
    ASSERT_EQ(cl.error, "");
    EXPECT_EQ(cl.options.device.model, "iPad");
    EXPECT_EQ(cl.options.device.pixelWidth, 1000);
    EXPECT_EQ(cl.options.device.pixelHeight, 1500);
    EXPECT_TRUE(cl.options.device.preview);
    EXPECT_FLOAT_EQ(cl.options.windowScale, 0.5f);
    // The setting splits at its first "=", so the second one stays in the value: the key is
    // backendBaseUrl and the value ends in "x=y".
    EXPECT_EQ(cl.options.settings.at("backendBaseUrl"), "http://127.0.0.1:9/x=y");
    // Nothing in the test makes "d"; reading the command line creates the folder it names.
    EXPECT_TRUE(fs::is_directory(docs.path / "d"));
    EXPECT_EQ(cl.options.device.documentsDir, (docs.path / "d").string());
    EXPECT_TRUE(parse({"--help"}).help);
    EXPECT_NE(usage().find("--scale"), std::string::npos);
}

TEST(DesktopCommandLine, DocumentsFolderDefaultsToTheUsersDataFolder) {
    TempDir home("brivolen-desk-home");
    {
        // The inner block ends this override before the second half unsets the same variable, so
        // the two cases do not overlap.
        ScopedEnv xdg("XDG_DATA_HOME", (home.path / "xdg").c_str());
        auto cl = parse({});
        ASSERT_EQ(cl.error, "");
        EXPECT_EQ(cl.options.device.documentsDir, (home.path / "xdg" / "brivolen").string());
        EXPECT_TRUE(fs::is_directory(home.path / "xdg" / "brivolen"));
        EXPECT_EQ(cl.options.device.hardware, "iPhone8,1");  // the phone by default
        EXPECT_FALSE(cl.options.device.preview);
    }
    // With XDG_DATA_HOME unset the folder falls back to .local/share under HOME, which points into
    // the temporary folder so that the real home is left alone.
    ScopedEnv xdg("XDG_DATA_HOME", nullptr);
    ScopedEnv h("HOME", home.path.c_str());
    auto cl = parse({});
    ASSERT_EQ(cl.error, "");
    EXPECT_TRUE(fs::is_directory(home.path / ".local" / "share" / "brivolen"));
}

TEST(DesktopCommandLine, RejectsWhatItCannotUse) {
    TempDir docs("brivolen-desk-bad");
    // The first entry spells out its type because the bare braces after it give the compiler
    // nothing to deduce one from. Each pass works on a copy, which the body is free to change.
    for (std::vector<std::string> args : {std::vector<std::string>{"--now", "2024-01-01 10:00"},
                                          {"--scale", "0"},
                                          {"--scale", "big"},
                                          {"--device", "watch"},
                                          {"--pixels", "wide"},
                                          {"--set", "novalue"},
                                          {"--docs"},
                                          {"--fullscreen"}}) {
        // The trace is taken before the insert below, while args[0] is still the option under test
        // and not "--docs".
        SCOPED_TRACE(args[0]);
        // A usable folder goes in front so that the error can come only from the case's own
        // option, and the user's data folder stays out of it. The lone "--docs" case becomes
        // "--docs PATH --docs", where the last one lacks its value.
        args.insert(args.begin(), {"--docs", docs.path.string()});
        EXPECT_NE(parse(args).error, "");
    }
}

TEST(DesktopHostStart, WithoutADisplayItSaysSoInOneLine) {
    TempDir docs("brivolen-desk-nodisplay");
    // Both display variables are cleared and the driver is pinned to x11, so a desktop session
    // running the tests cannot lend a display and SDL cannot pick another driver. All three hold
    // to the end of the test unless set again below.
    ScopedEnv d("DISPLAY", nullptr), w("WAYLAND_DISPLAY", nullptr), v("SDL_VIDEODRIVER", "x11");
    std::string reason = noDisplayReason();
    EXPECT_NE(reason.find("brivolen --headless --script FILE"), std::string::npos);
    EXPECT_NE(reason.find("xvfb-run brivolen"), std::string::npos);
    std::string docsArg = docs.path.string();
    // argv takes writable char pointers, so the arguments live in arrays and a named string rather
    // than in literals or a temporary.
    char a0[] = "brivolen", a1[] = "--docs";
    char* argv[] = {a0, a1, docsArg.data(), nullptr};
    testing::internal::CaptureStderr();
    int status = runDesktop(3, argv, {});
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, 1);
    // An exact match: the reason and one newline, with no further output from SDL or the host
    // around it.
    EXPECT_EQ(err, reason + "\n");

    // A display that does not answer is no display either (SDL would fall back to drawing
    // nowhere).
    ScopedEnv gone("DISPLAY", ":9876"), any("SDL_VIDEODRIVER", nullptr);
    std::string error;
    DesktopOptions o;
    o.device.documentsDir = docs.path.string();
    testing::internal::CaptureStderr();
    EXPECT_EQ(DesktopHost::open(o, error), nullptr);
    // Opening hands its message back through the error string, without a newline, and prints
    // nothing itself.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_NE(error.find("xvfb-run brivolen"), std::string::npos);
    EXPECT_EQ(error.find('\n'), std::string::npos);
}

TEST(DesktopUrls, WebAddressesGoToXdgOpenAsOneArgumentAndTelephoneIsRefused) {
    TempDir bin("brivolen-desk-bin");
    fs::path record = bin.path / "opened.txt";
    {
        std::ofstream script(bin.path / "xdg-open");
        script << "#!/bin/sh\nprintf '%s|%s' \"$#\" \"$1\" > '" << record.string() << ".part'\nmv '"
               << record.string() << ".part' '" << record.string() << "'\n";
    }
    fs::permissions(bin.path / "xdg-open", fs::perms::owner_all);
    // The temporary folder comes first so that its xdg-open is the one found; the system folders
    // stay because the script needs mv.
    ScopedEnv path("PATH", (bin.path.string() + ":/usr/bin:/bin").c_str());

    std::vector<std::string> lines;
    auto old = core::setLogSink([&](const std::string& l) { lines.push_back(l); });
    // The telephone address goes first because its message is checked as lines[0] further down.
    EXPECT_FALSE(openUrl("tel:+441234567890"));
    EXPECT_FALSE(openUrl("javascript:alert(1)"));
    EXPECT_FALSE(openUrl("file:///no/such/folder"));  // only a folder that is there is shown
    // Shell characters in the address stay in the one argument.
    std::string url = "https://example.org/a b;touch '" + (bin.path / "pwned").string() + "'";
    EXPECT_TRUE(openUrl(url));
    // The sink writes to a local vector by reference, so the earlier sink is put back before that
    // vector goes away.
    core::setLogSink(std::move(old));
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "no telephone on this device: tel:+441234567890");

    // The opener runs detached; wait for the file it writes.
    for (int i = 0; i < 500 && !fs::exists(record); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::ifstream in(record);
    std::string got((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(got, "1|" + url);
    EXPECT_FALSE(fs::exists(bin.path / "pwned"));
}

/// A private X server for the window tests; the tests skip where none can be had.
class DesktopWindow : public ::testing::Test {
  protected:
    // One server serves the whole suite, since starting one for each test would be slow. An empty
    // display name means there is none, and SetUp skips on it.
    static void SetUpTestSuite() {
        server = std::make_unique<testsupport::PrivateX>();
        display = server->display();
    }
    static void TearDownTestSuite() { server.reset(); }
    void SetUp() override {
        if (display.empty()) GTEST_SKIP() << "no Xvfb to open a window on";
        // SDL reads these when its video starts, so they have to be set before the host is opened.
        displayEnv_.emplace("DISPLAY", display.c_str());
        driverEnv_.emplace("SDL_VIDEODRIVER", "x11");
        DesktopOptions o;
        o.windowScale = 0.5f;
        o.device.documentsDir = docs_.path.string();
        std::string error;
        host_ = DesktopHost::open(o, error);
        ASSERT_TRUE(host_) << error;
    }
    // Closes the window while the documents folder, the variables and the server still exist. It
    // does nothing where a test has already reset the host or SetUp skipped before opening it.
    void TearDown() override { host_.reset(); }

    // SDL returns 1 only when the event was queued; a filtered event gives 0 and an error a
    // negative number. Queued events wait until the next frame is run.
    void push(SDL_Event ev) { ASSERT_EQ(SDL_PushEvent(&ev), 1); }
    // Takes a point in the app's content coordinates and turns it into window coordinates, so
    // tests can name places as the screen lays them out, whatever the window's scale.
    void mouse(Uint32 type, float contentX, float contentY) {
        auto p = host_->contentToWindow(contentX, contentY);
        SDL_Event ev{};
        ev.type = type;
        ev.button.windowID = SDL_GetWindowID(host_->window());
        ev.button.button = SDL_BUTTON_LEFT;
        ev.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        ev.button.clicks = 1;
        ev.button.x = static_cast<Sint32>(std::lround(p[0]));
        ev.button.y = static_cast<Sint32>(std::lround(p[1]));
        push(ev);
    }
    // A frame runs between press and release, so the app sees the touch begin and end in separate
    // frames.
    void click(float x, float y) {
        mouse(SDL_MOUSEBUTTONDOWN, x, y);
        host_->runFrames(1);
        mouse(SDL_MOUSEBUTTONUP, x, y);
        host_->runFrames(1);
    }
    void windowEvent(Uint8 what) {
        SDL_Event ev{};
        ev.type = SDL_WINDOWEVENT;
        ev.window.windowID = SDL_GetWindowID(host_->window());
        ev.window.event = what;
        push(ev);
    }

    static inline std::unique_ptr<testsupport::PrivateX> server;
    static inline std::string display;
    TempDir docs_{"brivolen-desk-window"};
    // Optional because they are filled only once a display is known to exist. The host is declared
    // after them, so it would be destroyed before the variables are restored.
    std::optional<ScopedEnv> displayEnv_, driverEnv_;
    std::unique_ptr<DesktopHost> host_;
};

/// A screen with one button that counts its presses, and notes when it is destroyed.
class ButtonScreen : public scene::Scene {
  public:
    // Keeps references to the test's own variables, so the screen must be destroyed before they go
    // out of scope.
    ButtonScreen(int& presses, bool& destroyed) : presses_(presses), destroyed_(destroyed) {}
    void create(const scene::Params&) override {
        auto button = display::newRect(&view(), 160, 200, 200, 44);
        button->id = "button";
        button->fill = {0.1f, 0.6f, 0.6f, 1};
        // A press counts when it ends inside the button. Positions are centres, so the button
        // spans x 60 to 260 and y 178 to 222: a release at (250, 210) counts and one at (160, 400)
        // does not.
        input::addTouchListener(*button, [this, b = button.get()](const input::TouchEvent& e) {
            if (e.phase == input::Phase::ended && b->contentBounds().contains(e.x, e.y)) ++presses_;
            return true;
        });
    }
    void destroy() override { destroyed_ = true; }

  private:
    int& presses_;
    bool& destroyed_;
};

TEST_F(DesktopWindow, MouseClickPressesAButtonAndClosingEndsCleanly) {
    int presses = 0;
    bool destroyed = false;
    auto& e = host_->engine();
    e.scenes.registerScene("button",
                           [&] { return std::make_unique<ButtonScreen>(presses, destroyed); });
    host_->start([](Engine& eng, const host::Settings&) { eng.scenes.gotoScene("button"); });
    int w = 0, h = 0;
    SDL_GetWindowSize(host_->window(), &w, &h);
    EXPECT_EQ(w, 375);  // half the phone's 750x1334
    EXPECT_EQ(h, 667);
    host_->runFrames(5);
    EXPECT_GT(host_->framesDrawn(), 0);

    click(160, 200);
    EXPECT_EQ(presses, 1);
    click(160, 400);  // beside the button
    EXPECT_EQ(presses, 1);
    click(250, 210);  // near its right end
    EXPECT_EQ(presses, 2);

    // An idle screen draws nothing; a field changed by plain assignment is drawn.
    host_->runFrames(3);
    long drawn = host_->framesDrawn();
    host_->runFrames(10);
    EXPECT_EQ(host_->framesDrawn(), drawn);
    e.stage.children().front()->x += 1;
    host_->runFrames(1);
    EXPECT_EQ(host_->framesDrawn(), drawn + 1);

    SDL_Event quit{};
    quit.type = SDL_QUIT;
    push(quit);
    EXPECT_FALSE(host_->runFrame());
    EXPECT_FALSE(host_->isRunning());
    // Reset here and not left to TearDown: destroying the screen writes to the local flag, which
    // is gone once the test body returns.
    host_.reset();
    EXPECT_TRUE(destroyed);
}

TEST_F(DesktopWindow, FocusTextKeysAndBadgeReachTheApp) {
    auto& e = host_->engine();
    host_->runFrames(5);  // whatever the X server says on mapping
    std::vector<input::HostEvent> seen;
    e.hostEventHandlers.push_back([&](const input::HostEvent& ev) {
        seen.push_back(ev);
        return true;
    });
    std::vector<bool> observed;
    host_->focusObservers.push_back([&](bool f) { observed.push_back(f); });

    windowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    host_->runFrames(1);
    EXPECT_FALSE(host_->isFocused());
    windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
    host_->runFrames(1);
    EXPECT_TRUE(host_->isFocused());
    EXPECT_EQ(observed, (std::vector<bool>{false, true}));

    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    text.text.windowID = SDL_GetWindowID(host_->window());
    // SDL's text field is a fixed array; the two bytes of "é" and the closing null fit well within
    // it.
    std::strcpy(text.text.text, "é");
    push(text);
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.keysym.sym = SDLK_BACKSPACE;
    key.key.keysym.mod = KMOD_LSHIFT;
    push(key);
    key.key.keysym.sym = SDLK_v;
    key.key.keysym.mod = KMOD_LCTRL;
    push(key);
    key.key.keysym.sym = SDLK_F7;  // nothing the app takes
    key.key.keysym.mod = 0;
    push(key);
    host_->runFrames(1);

    // SDL may send composition events of its own while text input is on, so these are dropped
    // before counting. Five remain: focus lost, focus gained, the text, backspace and paste. F7
    // adds none.
    std::vector<input::HostEvent> focusAndKeys;
    for (auto& ev : seen)
        if (!std::holds_alternative<input::TextEditing>(ev)) focusAndKeys.push_back(ev);
    // An assertion, since the lines below index up to 4.
    ASSERT_EQ(focusAndKeys.size(), 5u);
    EXPECT_FALSE(std::get<input::FocusChange>(focusAndKeys[0]).focused);
    EXPECT_TRUE(std::get<input::FocusChange>(focusAndKeys[1]).focused);
    EXPECT_EQ(std::get<input::TextInput>(focusAndKeys[2]).utf8, "é");
    EXPECT_EQ(std::get<input::KeyInput>(focusAndKeys[3]).key, input::Key::backspace);
    EXPECT_TRUE(std::get<input::KeyInput>(focusAndKeys[3]).shift);
    EXPECT_EQ(std::get<input::KeyInput>(focusAndKeys[4]).key, input::Key::paste);

    e.system.setBadge(3);
    EXPECT_STREQ(SDL_GetWindowTitle(host_->window()), "Brivolen (3)");
    e.system.setBadge(0);
    EXPECT_STREQ(SDL_GetWindowTitle(host_->window()), "Brivolen");
}

// A minimised or hidden window is the app away; restored or shown, it is back. With no text
// input open, the number keys reach the app as typed digits (a digit pad takes them).
TEST_F(DesktopWindow, MinimisingIsAwayAndNumberKeysTypeDigits) {
    auto& e = host_->engine();
    host_->runFrames(5);
    std::vector<bool> away;
    e.system.awayListener = [&](bool a) { away.push_back(a); };
    for (Uint8 what : {SDL_WINDOWEVENT_MINIMIZED, SDL_WINDOWEVENT_RESTORED, SDL_WINDOWEVENT_HIDDEN,
                       SDL_WINDOWEVENT_SHOWN}) {
        windowEvent(what);
        host_->runFrames(1);
    }
    EXPECT_EQ(away, (std::vector<bool>{true, false, true, false}));
    EXPECT_FALSE(e.system.isAway());

    std::vector<std::string> typed;
    e.hostEventHandlers.push_back([&](const input::HostEvent& ev) {
        if (auto* t = std::get_if<input::TextInput>(&ev)) typed.push_back(t->utf8);
        return true;
    });
    // While text input is on, typed characters come as SDL text events. Turning it off leaves key
    // presses as the only source of digits.
    SDL_StopTextInput();
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    // SDL numbers the keypad's 0 after its 9, so a keypad digit is not a plain offset from
    // SDLK_KP_0; both ends are tried. The letter must produce nothing.
    for (SDL_Keycode k : {SDLK_4, SDLK_KP_0, SDLK_KP_9, SDLK_a}) {
        key.key.keysym.sym = k;
        push(key);
    }
    key.key.keysym.sym = SDLK_5;
    key.key.keysym.mod = KMOD_LCTRL;  // a shortcut, not a digit
    push(key);
    host_->runFrames(1);
    EXPECT_EQ(typed, (std::vector<std::string>{"4", "0", "9"}));
}

}  // namespace

namespace {

// What the desktop's animations switch reads as in a fresh process (GSettings picks its store
// once a process, and earlier tests may have read it already), with GNOME's settings kept in a
// key file under `config`: this program runs again with only the probe below.
bool motionOffIn(const fs::path& config, const char* schemaId) {
    // The variables are set in the child alone, so this process keeps its own. The answer comes
    // back as the exit status: 0 for animations on, 1 for off. If the program cannot be run again
    // the child leaves with 3, which the check below reports; _exit keeps it from running this
    // process's exit handlers.
    pid_t child = fork();
    if (child == 0) {
        setenv("GSETTINGS_BACKEND", "keyfile", 1);
        setenv("XDG_CONFIG_HOME", config.c_str(), 1);
        setenv("BRIVOLEN_MOTION_PROBE", schemaId, 1);
        execl("/proc/self/exe", "engine_tests", "--gtest_filter=DesktopMotion.Probe", nullptr);
        _exit(3);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) < 2) << status;
    return WIFEXITED(status) && WEXITSTATUS(status) == 1;
}

}  // namespace

// Run only by the test below, in a process of its own: exits 1 when the switch is off.
TEST(DesktopMotion, Probe) {
    const char* schemaId = std::getenv("BRIVOLEN_MOTION_PROBE");
    if (!schemaId) GTEST_SKIP() << "run by the switch test in a process of its own";
    // Leaving at once makes the answer the exit status, in place of the one the test runner would
    // return.
    _exit(animationsTurnedOff(schemaId) ? 1 : 0);
}

TEST(DesktopMotion, GnomesAnimationsSwitchOffReducesMotionAndAMissingSchemaAsksNothing) {
    if (!fs::exists("/usr/share/glib-2.0/schemas/org.gnome.desktop.interface.gschema.xml"))
        GTEST_SKIP() << "GNOME's interface schema is not installed";
    struct Case {
        const char* keyfile;  // null: nothing stored, the schema's default holds
        const char* schemaId;
        bool off;
    };
    // The third case shows the default when nothing is stored. The last stores "off" yet names a
    // schema that is not installed: GSettings aborts the process when asked to open such a schema,
    // and an abort would fail the exit check in motionOffIn.
    const Case cases[] = {
        {"[org/gnome/desktop/interface]\nenable-animations=false\n", "org.gnome.desktop.interface",
         true},
        {"[org/gnome/desktop/interface]\nenable-animations=true\n", "org.gnome.desktop.interface",
         false},
        {nullptr, "org.gnome.desktop.interface", false},
        {"[org/gnome/desktop/interface]\nenable-animations=false\n", "org.example.not.installed",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.schemaId) + (c.keyfile ? c.keyfile : " (nothing stored)"));
        // A new folder for each case, so a value stored by one cannot be read by the next.
        TempDir config("brivolen-desk-config");
        if (c.keyfile) {
            fs::create_directories(config.path / "glib-2.0" / "settings");
            // The stream is a temporary, closed at the end of the statement, so the key file is
            // complete before the child starts and reads it.
            std::ofstream(config.path / "glib-2.0" / "settings" / "keyfile") << c.keyfile;
        }
        EXPECT_EQ(motionOffIn(config.path, c.schemaId), c.off);
    }
}
