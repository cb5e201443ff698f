/*
 * Turns the command line into a device profile, settings, a start time and a seed, then runs
 * either a soak or a script read line by line. Option errors go to standard error and end with
 * status 2 before any host is built. In script mode a HeadlessHost owns the engine, HeadlessScript
 * passes touches and waits on to it, and events, logs and script output share standard output.
 * Logging and event printing are hooked up before the app starts.
 */
#include "engine/host/headless/Driver.hpp"

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>

#include "engine/core/Log.hpp"
#include "engine/host/headless/HeadlessHost.hpp"
#include "engine/host/headless/Soak.hpp"
#include "engine/native/AlertLayer.hpp"
#include "engine/net/Http.hpp"
#include "engine/render/Renderer.hpp"
#include "engine/system/Notifications.hpp"

namespace fs = std::filesystem;

namespace engine::host::headless {
namespace {

// Flushes after each line so that a reader on a pipe sees it at once, not when the buffer fills.
// The length is passed, so zero bytes in the line go through.
void out(const std::string& line) {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// The headless host as a script sees it: waits run on the virtual clock at once.
class HeadlessScript final : public ScriptHost {
  public:
    explicit HeadlessScript(HeadlessHost& host) : host_(host) {}
    Engine& engine() override { return host_.engine(); }
    void step() override { host_.step(); }
    void press(float x, float y) override { host_.press(x, y); }
    void move(float x, float y) override { host_.move(x, y); }
    void release(float x, float y) override { host_.release(x, y); }
    void drag(float x, float y, float dx, float dy, double ms) override {
        host_.drag(x, y, dx, dy, ms);
    }
    // Nothing means that no shot writer is wired in; false comes from a writer that ran.
    std::optional<bool> shot(const std::string& path) override {
        if (!host_.writeShot) return std::nullopt;
        return host_.writeShot(path);
    }
    void write(const std::string& text) override {
        std::fwrite(text.data(), 1, text.size(), stdout);
        std::fflush(stdout);
    }

    // Advances the virtual clock by MS, a frame at a time. While HTTP requests are in flight
    // the frames keep pace with real time, so an answer from a local server arrives within the
    // wait as it would on a device; with none in flight the wait takes no real time.
    bool wait(double ms) override {
        auto* http = host_.engine().http.get();
        // Sleep deadlines count from the start of the wait, not from the previous frame. If a
        // request goes out after 100 ms of virtual time, the first sleep lasts until 100 ms of
        // real time have passed.
        const auto start = std::chrono::steady_clock::now();
        constexpr double frame = 1000.0 / 60.0;
        for (double done = 0; done < ms;) {
            // The last step is cut to what is left: a wait of 40 ms advances by 16.67, 16.67 and
            // 6.67 ms.
            double step = std::min(frame, ms - done);
            host_.advance(step);
            done += step;
            if (http && http->inFlight() > 0)
                std::this_thread::sleep_until(
                    start + std::chrono::microseconds(static_cast<long long>(done * 1000)));
        }
        return true;
    }

  private:
    HeadlessHost& host_;
};

// An option's value that must be a whole number from 0 to `most`; otherwise one line on standard
// error and nothing.
std::optional<uint64_t> wholeOption(const std::string& option, const std::string& text,
                                    uint64_t most) {
    uint64_t v = 0;
    // For an unsigned type from_chars takes no sign or leading space, so "-1" fails. "12x" stops
    // early and is caught by the end check, and a number beyond 64 bits sets ec.
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || v > most) {
        std::fprintf(stderr, "brivolen: %s takes a whole number from 0 to %llu, got \"%s\"\n",
                     option.c_str(), static_cast<unsigned long long>(most), text.c_str());
        return std::nullopt;
    }
    return v;
}

}  // namespace

int runDriver(int argc, char** argv, const AppStart& start) {
    system::DeviceProfile device = *system::presetProfile("phone");
    // Held back until the loop ends, so that they apply on top of the --device profile wherever
    // they stand on the command line.
    std::vector<std::pair<std::string, std::string>> overrides;
    std::string docs, scriptPath;
    std::optional<std::time_t> startEpoch;
    std::optional<uint32_t> seed;
    std::optional<long> monkey;
    Settings settings;
    bool preview = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Takes the next argument whatever it looks like, even one that starts with dashes, and
        // moves i past it. Exits the process when there is none, so callers need no check.
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "brivolen: %s needs a value\n", a.c_str());
                std::exit(2);
            }
            return argv[++i];
        };
        if (a == "--headless") continue;
        if (a == "--preview")
            preview = true;
        else if (a == "--device") {
            std::string err = applyProfileOption(a, value(), device);
            if (!err.empty()) {
                std::fprintf(stderr, "brivolen: %s\n", err.c_str());
                return 2;
            }
        } else if (a == "--model" || a == "--hardware" || a == "--pixels" || a == "--insets")
            overrides.emplace_back(a, value());
        else if (a == "--docs")
            docs = value();
        else if (a == "--now") {
            std::time_t t;
            std::string v = value();
            if (!parseLocalTime(v, t)) {
                std::fprintf(stderr,
                             "brivolen: --now takes \"YYYY-MM-DD HH:MM[:SS]\", got \"%s\"\n",
                             v.c_str());
                return 2;
            }
            startEpoch = t;
        } else if (a == "--seed") {
            auto n = wholeOption(a, value(), UINT32_MAX);
            if (!n) return 2;
            seed = static_cast<uint32_t>(*n);
        } else if (a == "--set") {
            std::string kv = value();
            // Splits at the first equals sign: "a=b=c" gives key "a" and value "b=c", and "a="
            // gives an empty value.
            auto eq = kv.find('=');
            if (eq == std::string::npos) {
                std::fprintf(stderr, "brivolen: --set takes KEY=VALUE\n");
                return 2;
            }
            settings[kv.substr(0, eq)] = kv.substr(eq + 1);
        } else if (a == "--script")
            scriptPath = value();
        else if (a == "--monkey") {
            auto n = wholeOption(a, value(), 1'000'000'000);
            if (!n) return 2;
            monkey = static_cast<long>(*n);
        } else {
            std::fprintf(stderr, "brivolen: unknown option %s\n", a.c_str());
            return 2;
        }
    }
    for (auto& [o, v] : overrides) {
        std::string err = applyProfileOption(o, v, device);
        if (!err.empty()) {
            std::fprintf(stderr, "brivolen: %s\n", err.c_str());
            return 2;
        }
    }
    device.preview = preview;
    // Tests monkey for presence, so --monkey 0 is accepted. When both are given the soak runs and
    // the script is not read.
    if (scriptPath.empty() && !monkey) {
        std::fprintf(stderr, "brivolen --headless needs --script FILE|- or --monkey EVENTS\n");
        return 2;
    }

    // A fresh documents folder unless one is given; removed at exit.
    std::optional<fs::path> tempDocs;
    if (docs.empty()) {
        std::string tmpl = (fs::temp_directory_path() / "brivolen-docs-XXXXXX").string();
        // mkdtemp replaces the X's in tmpl's own buffer, so tmpl holds the real folder name
        // afterwards.
        if (!mkdtemp(tmpl.data())) {
            std::fprintf(stderr, "brivolen: cannot make a documents folder\n");
            return 2;
        }
        tempDocs = tmpl;
        docs = tmpl;
    } else {
        std::error_code ec;
        fs::create_directories(docs, ec);
    }
    device.documentsDir = docs;
    if (!seed)
        seed = static_cast<uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count());

    // From here on failures go into status instead of returning, so that the log sink is restored
    // and the temporary folder removed.
    int status = 0;
    if (monkey)
        status = runSoak({.device = device,
                          .startEpoch = startEpoch ? *startEpoch : std::time(nullptr),
                          .seed = *seed,
                          .events = *monkey,
                          .start = start,
                          .settings = settings});
    if (!monkey) {
        HeadlessHost host(device, startEpoch ? *startEpoch : std::time(nullptr), *seed);
        auto& e = host.engine();
        // A shot shows the alert cards the desktop window would draw over the screen.
        auto cards = std::make_shared<native::AlertLayer>(e, native::AlertLayer::Use::picture);
        host.writeShot = render::shotWriter(e, [cards]() -> const display::Group* {
            cards->refresh();
            return &cards->group();
        });
        auto oldSink = core::setLogSink(
            [](const std::string& line) { out("log: " + escapeText(line, false)); });
        e.system.urlOpener = [&host](const std::string& url) {
            host.openedUrls.push_back(url);
            return true;
        };
        // Attached before start so that events raised while the app starts are printed too. With
        // an empty start the script drives a bare engine.
        printScreenEvents(e, out);
        printServiceEvents(e, out);
        if (start) start(e, settings);

        {
            std::ifstream file;
            std::istream* in = &std::cin;
            if (scriptPath != "-") {
                file.open(scriptPath);
                if (!file) {
                    std::fprintf(stderr, "brivolen: cannot read script %s\n", scriptPath.c_str());
                    // Also keeps the loop below from running, since it tests status before it
                    // reads.
                    status = 2;
                }
                in = &file;
            }
            HeadlessScript scriptHost(host);
            Script script(scriptHost);
            std::string line;
            int lineNo = 0;
            while (status == 0 && std::getline(*in, line)) {
                // Blank lines count too, so the number matches the file. The first line that fails
                // ends the script.
                ++lineNo;
                try {
                    script.run(line);
                } catch (const ScriptError& err) {
                    std::fprintf(stderr, "brivolen: script line %d: %s\n", lineNo,
                                 err.message.c_str());
                    status = 2;
                }
            }
        }
        core::setLogSink(std::move(oldSink));
    }
    // The host was destroyed with the block above, so the engine is gone before its folder is
    // deleted. The error code overload reports a failed removal without throwing, and status stays
    // as it was.
    if (tempDocs) {
        std::error_code ec;
        fs::remove_all(*tempDocs, ec);
    }
    return status;
}

}  // namespace engine::host::headless
