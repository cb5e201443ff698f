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

void out(const std::string& line) {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

struct ScriptError {
    std::string message;
};

// Splits a script line into words; double-quoted words keep spaces and take \n, \" and \\.
std::vector<std::string> tokenize(const std::string& line, std::vector<bool>& quoted) {
    std::vector<std::string> words;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
        if (i >= line.size()) break;
        // "#" opens a comment at the start of a line or as a word of its own; "#ID" is a target.
        if (line[i] == '#' && (words.empty() || i + 1 >= line.size() ||
                               std::isspace(static_cast<unsigned char>(line[i + 1]))))
            break;
        std::string w;
        if (line[i] == '"') {
            ++i;
            bool closed = false;
            while (i < line.size()) {
                char c = line[i++];
                if (c == '\\' && i < line.size()) {
                    char n = line[i++];
                    w += n == 'n' ? '\n' : n == 'r' ? '\r' : n == '0' ? '\0' : n;
                } else if (c == '"') {
                    closed = true;
                    break;
                } else {
                    w += c;
                }
            }
            if (!closed) throw ScriptError{"unclosed quote"};
            quoted.push_back(true);
        } else {
            while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i])))
                w += line[i++];
            quoted.push_back(false);
        }
        words.push_back(w);
    }
    return words;
}

float toNumber(const std::string& s, const char* what) {
    try {
        size_t used = 0;
        float v = std::stof(s, &used);
        if (used != s.size()) throw 0;
        return v;
    } catch (...) {
        throw ScriptError{std::string("expected a number for ") + what + ", got \"" + s + "\""};
    }
}

class Script {
  public:
    explicit Script(HeadlessHost& host) : host_(host) {}

    // Resolves a target to the point at its centre. Words: TARGET [N].
    std::pair<float, float> target(const std::vector<std::string>& w, const std::vector<bool>& q,
                                   size_t& i) {
        if (i >= w.size()) throw ScriptError{"missing target"};
        const std::string& t = w[i];
        bool isQuoted = q[i];
        ++i;
        int nth = 0;
        if (i < w.size() && !q[i] && w[i].size() > 2 && w[i].front() == '[' && w[i].back() == ']') {
            nth = static_cast<int>(toNumber(w[i].substr(1, w[i].size() - 2), "[N]"));
            ++i;
        }
        std::vector<Found> found;
        if (isQuoted) {
            found = host_.findText(t);
        } else if (t.size() > 1 && t[0] == '#') {
            found = host_.findId(t.substr(1));
        } else if (t.rfind("img:", 0) == 0) {
            found = host_.findImage(t.substr(4));
        } else if (t.size() > 1 && t[0] == '@') {
            auto comma = t.find(',');
            if (comma == std::string::npos) throw ScriptError{"a point target is @X,Y"};
            return {toNumber(t.substr(1, comma - 1), "X"), toNumber(t.substr(comma + 1), "Y")};
        } else {
            throw ScriptError{"unknown target " + t};
        }
        if (found.empty())
            throw ScriptError{"no visible object matches " + (isQuoted ? "\"" + t + "\"" : t)};
        if (nth > 0) {
            std::stable_sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
                if (std::fabs(a.bounds.yMin - b.bounds.yMin) > 0.5f)
                    return a.bounds.yMin < b.bounds.yMin;
                return a.bounds.xMin < b.bounds.xMin;
            });
            if (nth > static_cast<int>(found.size()))
                throw ScriptError{"only " + std::to_string(found.size()) + " objects match " + t};
            return {found[nth - 1].centerX(), found[nth - 1].centerY()};
        }
        return {found.back().centerX(), found.back().centerY()};
    }

    void run(const std::string& line) {
        std::vector<bool> q;
        auto w = tokenize(line, q);
        if (w.empty()) return;
        const std::string cmd = w[0];
        size_t i = 1;
        auto need = [&](size_t n) {
            if (w.size() < n) throw ScriptError{cmd + ": missing arguments"};
        };
        if (cmd == "wait") {
            need(2);
            wait(toNumber(w[1], "MS"));
        } else if (cmd == "tap") {
            auto [x, y] = target(w, q, i);
            host_.tap(x, y);
        } else if (cmd == "press") {
            auto [x, y] = target(w, q, i);
            host_.press(x, y);
        } else if (cmd == "move") {
            need(3);
            host_.move(toNumber(w[1], "X"), toNumber(w[2], "Y"));
        } else if (cmd == "release") {
            need(3);
            host_.release(toNumber(w[1], "X"), toNumber(w[2], "Y"));
        } else if (cmd == "drag") {
            auto [x, y] = target(w, q, i);
            if (i + 2 > w.size()) throw ScriptError{"drag: missing DX DY"};
            float dx = toNumber(w[i], "DX"), dy = toNumber(w[i + 1], "DY");
            double ms = i + 2 < w.size() ? toNumber(w[i + 2], "MS") : 200;
            host_.drag(x, y, dx, dy, ms);
        } else if (cmd == "alert") {
            need(2);
            if (!host_.engine().alerts.press(w[1]))
                throw ScriptError{"no alert has a button \"" + w[1] + "\""};
            host_.step();
        } else if (cmd == "fill") {
            need(3);
            if (!host_.fillInput || !host_.fillInput(w[1], w[2]))
                throw ScriptError{"no native input has the placeholder \"" + w[1] + "\""};
            host_.step();
        } else if (cmd == "type") {
            need(2);
            if (!host_.typeInput || !host_.typeInput(w[1]))
                throw ScriptError{"no native input has the keyboard focus"};
            host_.step();
        } else if (cmd == "goto") {
            need(2);
            int index = w.size() > 2 ? static_cast<int>(toNumber(w[2], "INDEX")) : 0;
            scene::GotoOptions o;
            o.params.set("sceneName", w[1]).set("sceneInfoIndex", index);
            if (!host_.engine().scenes.isRegistered(w[1])) throw ScriptError{"no screen " + w[1]};
            host_.engine().scenes.gotoScene(w[1], o);
            host_.step();
        } else if (cmd == "notify") {
            need(2);
            std::optional<std::string> sound;
            bool active = true;
            for (size_t k = 2; k < w.size(); ++k) {
                if (!q[k] && w[k] == "active")
                    active = true;
                else if (!q[k] && w[k] == "inactive")
                    active = false;
                else if (q[k] && !sound)
                    sound = w[k];
                else
                    throw ScriptError{"notify: unexpected " + w[k]};
            }
            if (!host_.deliverNotification) throw ScriptError{"notifications are not available"};
            host_.deliverNotification(w[1], sound, active);
            host_.step();
        } else if (cmd == "scene") {
            out("scene: " + host_.engine().scenes.currentKey());
        } else if (cmd == "dump") {
            std::string d = host_.dump();
            std::fwrite(d.data(), 1, d.size(), stdout);
            std::fflush(stdout);
        } else if (cmd == "shot") {
            need(2);
            if (!host_.writeShot) throw ScriptError{"shot: no renderer in this build"};
            if (!host_.writeShot(w[1])) throw ScriptError{"shot: could not write " + w[1]};
        } else if (cmd == "draw") {
            // The frame drawn as a window would draw it, and nothing written: for timing.
            if (!host_.writeShot) throw ScriptError{"draw: no renderer in this build"};
            if (!host_.writeShot("")) throw ScriptError{"draw: the frame could not be drawn"};
        } else {
            throw ScriptError{"unknown command " + cmd};
        }
    }

  private:
    // Advances the virtual clock by MS, a frame at a time. While HTTP requests are in flight
    // the frames keep pace with real time, so an answer from a local server arrives within the
    // wait as it would on a device; with none in flight the wait takes no real time.
    void wait(double ms) {
        auto* http = host_.engine().http.get();
        const auto start = std::chrono::steady_clock::now();
        constexpr double frame = 1000.0 / 60.0;
        for (double done = 0; done < ms;) {
            double step = std::min(frame, ms - done);
            host_.advance(step);
            done += step;
            if (http && http->inFlight() > 0)
                std::this_thread::sleep_until(
                    start + std::chrono::microseconds(static_cast<long long>(done * 1000)));
        }
    }

    HeadlessHost& host_;
};

void printAlert(const native::Alert& a) {
    std::string line =
        "alert: " + escapeText(a.title, false) + " | " + escapeText(a.message, false);
    for (auto& b : a.buttons) line += " | " + escapeText(b, false);
    out(line);
}

// An option's value that must be a whole number from 0 to `most`; otherwise one line on standard
// error and nothing.
std::optional<uint64_t> wholeOption(const std::string& option, const std::string& text,
                                    uint64_t most) {
    uint64_t v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || v > most) {
        std::fprintf(stderr, "brivolen: %s takes a whole number from 0 to %llu, got \"%s\"\n",
                     option.c_str(), static_cast<unsigned long long>(most), text.c_str());
        return std::nullopt;
    }
    return v;
}

}  // namespace

ScriptLine readScriptLine(const std::string& line) {
    ScriptLine read;
    try {
        read.words = tokenize(line, read.quoted);
    } catch (const ScriptError& e) {
        read = {};
        read.error = e.message;
    }
    return read;
}

int runDriver(int argc, char** argv, const AppStart& start) {
    system::DeviceProfile device = *system::presetProfile("phone");
    std::vector<std::pair<std::string, std::string>> overrides;
    std::string docs, scriptPath;
    std::optional<std::time_t> startEpoch;
    std::optional<uint32_t> seed;
    std::optional<long> monkey;
    Settings settings;
    bool preview = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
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
    if (scriptPath.empty() && !monkey) {
        std::fprintf(stderr, "brivolen --headless needs --script FILE|- or --monkey EVENTS\n");
        return 2;
    }

    // A fresh documents folder unless one is given; removed at exit.
    std::optional<fs::path> tempDocs;
    if (docs.empty()) {
        std::string tmpl = (fs::temp_directory_path() / "brivolen-docs-XXXXXX").string();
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
        e.scenes.onSceneChange = [](const std::string& key) { out("scene: " + key); };
        e.alerts.onShow = printAlert;
        e.system.urlOpener = [&host](const std::string& url) {
            host.openedUrls.push_back(url);
            out("url: " + url);
            return true;
        };
        e.system.badgeObserver = [](int n) { out("badge: " + std::to_string(n)); };
        e.notifications->setScheduledObserver(
            [](double seconds, const system::NotificationContent& c) {
                out("notify: +" + formatNumber(seconds) + " | " +
                    escapeText(c.alert.value_or(""), false) + " | " +
                    escapeText(c.sound.value_or(""), false) + " | " +
                    (c.badge ? std::to_string(*c.badge) : std::string()));
            });
        e.notifications->setCancelAllObserver([] { out("notify: cancel all"); });
        e.http->setRequestObserver([](const std::string& url) { out("http: GET " + url); });
        if (start) start(e, settings);

        {
            std::ifstream file;
            std::istream* in = &std::cin;
            if (scriptPath != "-") {
                file.open(scriptPath);
                if (!file) {
                    std::fprintf(stderr, "brivolen: cannot read script %s\n", scriptPath.c_str());
                    status = 2;
                }
                in = &file;
            }
            Script script(host);
            std::string line;
            int lineNo = 0;
            while (status == 0 && std::getline(*in, line)) {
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
    if (tempDocs) {
        std::error_code ec;
        fs::remove_all(*tempDocs, ec);
    }
    return status;
}

}  // namespace engine::host::headless
