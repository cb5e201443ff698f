// The headless driver end to end: a script against a small screen, read back from what the
// driver printed.
#include "engine/host/headless/Driver.hpp"

#include <SDL.h>
#include <SDL_image.h>
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <sstream>
#include <thread>

#include "engine/core/Log.hpp"
#include "engine/host/AppStart.hpp"
#include "engine/net/Http.hpp"
#include "support/loopback.hpp"
#include "support/testSupport.hpp"

using namespace engine;

namespace {

// The small screen most scripts here act on: a button to tap, a strip to drag and an alert that
// comes up by itself after half a second. Each logs what happened, which is how the tests see it
// in the driver's output.
class Board : public scene::Scene {
  public:
    void create(const scene::Params& p) override {
        // "goto board 3" hands its number over under this name, giving the line "index 3".
        core::log("index " + p.get("sceneInfoIndex"));
        // The position is the centre, while the dump prints the top left corner: 160 - 60 = 100
        // and 100 - 20 = 80, hence "x=100 y=80".
        auto button = display::newRect(&view(), 160, 100, 120, 40);
        button->id = "go";
        // The quotes in the text are there for the dump, which has to escape them. The text lies
        // over the button but has no listener, and a tap on #go still reaches the button.
        display::newText(&view(), "Say \"hi\"", 160, 100, "HelveticaNeueLTStd-Roman.otf", 14);
        input::addTouchListener(*button, [](const input::TouchEvent& e) {
            if (e.phase == input::Phase::ended) core::log("tapped");
            return true;
        });
        auto strip = display::newRect(&view(), 160, 300, 300, 50);
        strip->id = "strip";
        input::addTouchListener(*strip, [](const input::TouchEvent& e) {
            // Logs how far the finger was from its start when lifted, so "drag #strip 50 0 100"
            // gives 50.
            if (e.phase == input::Phase::ended)
                core::log("dragged " + std::to_string(static_cast<int>(e.x - e.xStart)));
            return true;
        });
        // Scripts that need the alert wait 600 ms, past this 500. Buttons are counted from 1, so
        // choosing "Cancel" logs 2. The message has a line break to show that the driver prints an
        // alert on one line.
        timer(500, [] {
            Engine::current().alerts.show("Title", "Line one\nline two", {"OK", "Cancel"},
                                          [](int i) { core::log("button " + std::to_string(i)); });
        });
    }
};

using testsupport::DriverRun;

// Only registers the scene; it is created when a script says "goto board".
void startBoard(Engine& e, const host::Settings&) {
    e.scenes.registerScene("board", [] { return std::make_unique<Board>(); });
}

// Extra options follow the defaults, so a test can give one again with another value. The fixed
// seed keeps runs repeatable.
DriverRun runScript(const std::string& script, std::vector<std::string> extra = {}) {
    std::vector<std::string> args = {"--headless", "--device", "phone", "--seed", "7"};
    args.insert(args.end(), extra.begin(), extra.end());
    return testsupport::runDriver(args, startBoard, &script);
}

}  // namespace

TEST(Driver, RunsAScriptAndPrintsEventsAsTheyHappen) {
    DriverRun r = runScript(
        "# a comment\n"
        "goto board 3\n"
        "scene\n"
        "tap #go\n"
        "drag #strip 50 0 100\n"
        "wait 600\n"
        "alert \"Cancel\"\n"
        "dump\n");
    EXPECT_EQ(r.status, 0) << r.out;
    // Looks for neighbouring lines, so this proves the order of events as well as their presence.
    EXPECT_NE(r.out.find("scene: board\nlog: index 3\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("scene: board\nlog: tapped\nlog: dragged 50\n"), std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("alert: Title | Line one\\nline two | OK | Cancel\nlog: button 2\n"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("screen: 320 570\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("  rect #go x=100 y=80 w=120 h=40 alpha=1\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("  text \"Say \\\"hi\\\"\""), std::string::npos) << r.out;
}

// `away MS` takes the app out of sight for MS of the clock; `keys` types on a keyboard with no
// text input focused, one key a frame.
TEST(Driver, AwayAndKeysReachTheAppAsTheHostWouldSayThem) {
    auto start = [](Engine& e, const host::Settings& s) {
        startBoard(e, s);
        // Logs the engine's clock at each change, so the time away can be worked out from the
        // output alone.
        e.system.awayListener = [&e](bool away) {
            core::log(std::string(away ? "away at " : "back at ") +
                      std::to_string(static_cast<int>(e.now())));
        };
        e.hostEventHandlers.push_back([](const input::HostEvent& event) {
            if (auto* t = std::get_if<input::TextInput>(&event)) core::log("key " + t->utf8);
            return true;
        });
    };
    std::string script = "goto board\naway 2000\nkeys \"4é2\"\n";
    DriverRun r =
        testsupport::runDriver({"--headless", "--device", "phone", "--seed", "7"}, start, &script);
    ASSERT_EQ(r.status, 0) << r.err;
    // Reads the number right after a label; stoi stops at the end of the line. A missing label
    // fails the test and gives 0, so the subtraction below can still run.
    auto at = [&](const std::string& what) {
        auto p = r.out.find(what);
        EXPECT_NE(p, std::string::npos) << what << "\n" << r.out;
        return p == std::string::npos ? 0 : std::stoi(r.out.substr(p + what.size()));
    };
    EXPECT_NEAR(at("log: back at ") - at("log: away at "), 2000, 20);
    // "é" is two bytes but arrives as one key, so the string is split by code point and not by
    // byte.
    EXPECT_NE(r.out.find("log: key 4\nlog: key \u00e9\nlog: key 2\n"), std::string::npos) << r.out;
}

TEST(Driver, ShotsShowTheAlertCardsAWindowWouldDraw) {
    namespace fs = std::filesystem;
    // The process id in the name keeps test programs running side by side out of each other's
    // files.
    fs::path dir = fs::temp_directory_path() / ("driver-shots-" + std::to_string(getpid()));
    fs::create_directories(dir);
    std::string with = (dir / "with.png").string(), without = (dir / "without.png").string();
    // The first shot is taken with the alert up, at 600 ms; the second after "OK" has dismissed
    // it.
    DriverRun r =
        runScript("goto board\nwait 600\nshot " + with + "\nalert \"OK\"\nshot " + without + "\n");
    ASSERT_EQ(r.status, 0) << r.out;
    // Returns the green value of one pixel, 0 to 255, or -1 when the file cannot be loaded. A -1
    // would satisfy the "less than 200" check, but the "greater than 230" check on the same file
    // then fails.
    auto pixel = [](const std::string& file, int x, int y) {
        SDL_Surface* loaded = IMG_Load(file.c_str());
        if (!loaded) return -1;
        // Converting to one known format puts green in bits 8 to 15, however the PNG was stored.
        SDL_Surface* s = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
        SDL_FreeSurface(loaded);
        // The pitch counts bytes, so the row is found with a byte pointer before it is read as
        // 32-bit pixels.
        auto* row = static_cast<const std::uint8_t*>(s->pixels) + y * s->pitch;
        int green = (reinterpret_cast<const std::uint32_t*>(row)[x] >> 8) & 0xff;
        SDL_FreeSurface(s);
        return green;
    };
    // The screen dims behind a standing alert, and its card stands light in the middle.
    EXPECT_LT(pixel(with, 10, 10), 200);
    // The middle of the phone's 750x1334 pixels.
    EXPECT_GT(pixel(with, 375, 667), 230);
    EXPECT_EQ(pixel(without, 10, 10), 255);
    fs::remove_all(dir);
}

TEST(Driver, UnknownCommandsAndMissingTargetsStopWithStatusTwo) {
    // The board has a single #go, so [2] asks for a match that does not exist, and 0, a negative
    // or a fraction is no match number. A wait of 90000000 ms would be 25 hours of the clock.
    for (const char* script :
         {"goto board\nfly away\n", "goto board\ntap \"Nothing here\"\n",
          "goto board\ntap #go [2]\n", "goto board\ntap #go [0]\n", "goto board\ntap #go [-1]\n",
          "goto board\ntap #go [1.5]\n",
          // Waits that would never end, or run for years of frames.
          "goto board\nwait inf\n", "goto board\nwait nan\n", "goto board\nwait 1e30\n",
          "goto board\nwait -5\n", "goto board\nwait 90000000\n",
          "goto board\ndrag #strip 10 0 1e12\n", "goto board\nmove inf 0\n"}) {
        DriverRun r = runScript(std::string(script) + "scene\n");
        EXPECT_EQ(r.status, 2) << script;
        EXPECT_EQ(r.out.find("scene: board\nscene: board"), std::string::npos) << script;
    }
}

TEST(Driver, AMalformedOptionValueStopsWithOneLineAndStatusTwo) {
    // Values just outside what can be held or what exists: 4294967296 is 2 to the power 32, one
    // past a 32-bit unsigned seed, and 2025 has no 29 February. A picture of 100000x100000 pixels
    // would take 40 GB at four bytes each.
    for (std::vector<std::string> bad : {std::vector<std::string>{"--seed", "abc"},
                                         {"--seed", "-1"},
                                         {"--seed", "4294967296"},
                                         {"--seed", ""},
                                         {"--monkey", "x"},
                                         {"--monkey", "5 events"},
                                         {"--monkey", "1e3"},
                                         {"--now", "2025-02-31 10:00"},
                                         {"--now", "2025-02-29 10:00"},
                                         {"--now", "-99999999999-01-01 10:00"},
                                         {"--now", "99999999999-01-01 10:00"},
                                         {"--now", "2025-01-01 24:00"},
                                         {"--now", "2025-01-01 10:00 "},
                                         {"--now", "2025-01-01"},
                                         // Sizes the game's grid and a shot's buffer can hold.
                                         {"--pixels", "99999999999x2"},
                                         {"--pixels", "100000x100000"},
                                         {"--pixels", "1x1"},
                                         {"--pixels", "750x1334x"},
                                         {"--pixels", "+750x1334"},
                                         {"--insets", "nan,0,0,0"},
                                         {"--insets", "1e9,0,0,0"},
                                         {"--insets", "44,0,34"},
                                         {"--insets", "-1,0,0,0"}}) {
        std::string what = bad[0] + " \"" + bad[1] + "\"";
        // Given after the script, so the malformed value is the one that counts.
        DriverRun r = runScript("goto board\n", bad);
        EXPECT_EQ(r.status, 2) << what;
        // Nothing on standard output shows that the option was refused before the script's "goto
        // board" ran, as that would have printed the scene.
        EXPECT_EQ(r.out, "") << what;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << what << ": " << r.err;
        EXPECT_NE(r.err.find(bad[0]), std::string::npos) << r.err;
    }
}

TEST(Driver, NowIsReadInOneExactForm) {
    // The month and hour may drop their leading zero, and missing seconds count as 0, so the full
    // time is 7 seconds past the minute. Comparing the results with each other keeps the test
    // independent of the time zone.
    std::time_t full = 0, same = 0, minute = 0;
    ASSERT_TRUE(host::parseLocalTime("2024-02-29 09:05:07", full));
    ASSERT_TRUE(host::parseLocalTime("2024-2-29 9:05:07", same));
    ASSERT_TRUE(host::parseLocalTime("2024-02-29 09:05", minute));
    EXPECT_EQ(full, same);
    EXPECT_EQ(full, minute + 7);
    std::time_t t = 0;
    // Minutes and seconds need exactly two digits, the year four, and no space may be added. Month
    // 0 and day 0 need a check of their own, since mktime would roll them back into the year or
    // month before instead of failing.
    for (const char* bad : {"",
                            "2024",
                            "24-02-29 09:05",
                            "20240-02-29 09:05",
                            "2024-002-29 09:05",
                            "2024-02-029 09:05",
                            "2024-02-29 009:05",
                            "2024-02-29 09:5",
                            "2024-02-29 09:055",
                            "2024-02-29 09:05:7",
                            "2024-02-29 09:05:070",
                            "2024-02-29 09:05:",
                            "2024-02-29T09:05",
                            "2024-02-29  09:05",
                            "2024/02/29 09:05",
                            "2024-02-29 09:05 ",
                            " 2024-02-29 09:05",
                            "2024-02-29 09:05:60",
                            "2024-00-10 09:05",
                            "2024-02-00 09:05"})
        EXPECT_FALSE(host::parseLocalTime(bad, t)) << bad;
}

namespace {

// Answers one connection after `delayMs` of real time, then stops; gives up by itself after 5 s.
class SlowServer {
  public:
    explicit SlowServer(int delayMs) {
        thread_ = std::thread([this, delayMs] {
            // The time limits here and on the read keep the join in the destructor from waiting
            // for ever when nobody connects or no request is sent.
            pollfd p{socket_.fd(), POLLIN, 0};
            if (::poll(&p, 1, 5000) <= 0) return;
            int client = ::accept4(socket_.fd(), nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0) return;
            char buf[2048];
            pollfd r{client, POLLIN, 0};
            // The request is read before the answer is sent, because closing a socket with unread
            // data can reset the connection and lose the reply.
            if (::poll(&r, 1, 5000) > 0) (void)!::read(client, buf, sizeof buf);
            std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
            const std::string reply =
                "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nOK";
            (void)!::write(client, reply.data(), reply.size());
            ::close(client);
        });
    }
    // A thread that is still joinable when destroyed ends the program. Joining here also keeps the
    // socket open until the thread has finished with it.
    ~SlowServer() { thread_.join(); }
    std::string url() const { return socket_.url(); }

  private:
    testsupport::Listening socket_{4};
    std::thread thread_;
};

}  // namespace

TEST(Driver, AWaitGivesARequestInFlightTheRealTimeItStandsFor) {
    SlowServer server(150);
    // Static because a local class such as Fetch cannot use the automatic variables around it. It
    // is assigned on its own line, so a repeated run takes the new server's address and not the
    // first one's.
    static std::string url;
    url = server.url();
    // The request goes out on entering the scene and its answer takes 150 ms of real time. If the
    // wait merely ran its 600 ms of clock as fast as it could, "scene" might be printed before the
    // answer came.
    const std::string script = "goto fetch\nwait 600\nscene\n";
    DriverRun r = testsupport::runDriver(
        {"--headless", "--device", "phone"},
        [](Engine& e, const host::Settings&) {
            e.scenes.registerScene("fetch", [] {
                struct Fetch : scene::Scene {
                    void create(const scene::Params&) override {
                        Engine::current().http->get(url, [](const net::Response& res) {
                            core::log("answered " + std::to_string(res.status));
                        });
                    }
                };
                return std::make_unique<Fetch>();
            });
        },
        &script);
    EXPECT_EQ(r.status, 0) << r.out;
    // The answer has to be logged directly before the scene line, that is, within the wait.
    EXPECT_NE(r.out.find("log: answered 200\nscene: fetch\n"), std::string::npos) << r.out;
}
