#include "engine/host/web/WebDriver.hpp"

#include <emscripten.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Log.hpp"
#include "engine/host/Inspect.hpp"
#include "engine/host/Script.hpp"
#include "engine/host/web/WebHost.hpp"

namespace engine::host::web {
namespace {

EM_JS(void, brivolenPageInstallHook, (), {
    var b = window.brivolen = window.brivolen || {};
    b.events = b.events || [];
    b.firstFrameMs = null;
    b.firstPaintMs = null;
    // How many turns the page's loop has run: a page at rest runs none.
    b.loopTurns = 0;
    b.ready = new Promise(function(resolve) { b.brivolenReady = resolve; });
    // Scripts wait for the app to start, not for home: on the virtual clock only their own
    // `wait` brings home.
    b.brivolenStarted = new Promise(function(resolve) { b.brivolenStart = resolve; });
    b.brivolenRuns = {};
    var nextRun = 1;
    b.run = function(script) {
        return b.brivolenStarted.then(function() {
            return new Promise(function(resolve, reject) {
                var id = nextRun++;
                b.brivolenRuns[id] = {resolve : resolve, reject : reject};
                var text = String(script);
                var n = lengthBytesUTF8(text) + 1;
                var p = _malloc(n);
                stringToUTF8(text, p, n);
                _brivolenWebRun(id, p);
                _free(p);
            });
        });
    };
    b.toPage = function(x, y) {
        var p = _malloc(8);
        _brivolenWebToPage(x, y, p);
        var out = {x : HEAPF32[p >> 2], y : HEAPF32[(p >> 2) + 1]};
        _free(p);
        return out;
    };
});

EM_JS(void, brivolenPageEvent, (const char* line), {
    var text = UTF8ToString(line);
    window.brivolen.events.push(text);
    if (Module.brivolenEchoEvents != false) console.log(text);
});

EM_JS(void, brivolenPageStarted, (), { window.brivolen.brivolenStart(); });

// The page's time when the app drew anything at all (its splash), beside `firstFrameMs` (home).
EM_JS(void, brivolenPageFirstPaint, (), { window.brivolen.firstPaintMs = performance.now(); });

EM_JS(void, brivolenPageFirstFrame, (), {
    var b = window.brivolen;
    if (b.firstFrameMs != null) return;
    b.firstFrameMs = performance.now();
    b.brivolenReady();
});

EM_JS(void, brivolenPageRunDone, (int id, const char* output, const char* error), {
    var b = window.brivolen;
    var run = b.brivolenRuns[id];
    if (!run) return;
    delete b.brivolenRuns[id];
    var text = UTF8ToString(output);
    if (error) {
        var e = new Error(UTF8ToString(error));
        e.output = text;
        run.reject(e);
    } else {
        run.resolve(text);
    }
});

// One script given to `run`: its lines, the next to run, what it printed so far.
struct Run {
    int id = 0;
    std::vector<std::string> lines;
    size_t next = 0;
    std::string output;
};

class PageScript final : public ScriptHost {
  public:
    explicit PageScript(WebHost& host) : host_(host) {}
    Engine& engine() override { return host_.engine(); }
    void step() override { host_.step(); }
    bool wait(double ms) override {
        if (!host_.hasVirtualClock()) return false;
        host_.advance(ms);
        return true;
    }
    void press(float x, float y) override { host_.press(x, y); }
    void move(float x, float y) override { host_.move(x, y); }
    void release(float x, float y) override { host_.release(x, y); }
    void write(const std::string& text) override {
        if (run) run->output += text;
    }
    // `draw` draws the frame (a benchmark's busy frame); the page's own tests take screenshots,
    // so `shot` writes no file here.
    std::optional<bool> shot(const std::string& path) override {
        if (!path.empty()) return std::nullopt;
        host_.drawNow();
        return true;
    }
    Run* run = nullptr;

  private:
    WebHost& host_;
};

struct Driver {
    WebHost* host = nullptr;
    std::unique_ptr<PageScript> script;
    std::deque<Run> runs;
    bool waiting = false;
};

Driver& driver() {
    static Driver d;
    return d;
}

}  // namespace

void emitEvent(const std::string& line) {
    brivolenPageEvent(line.c_str());
    auto& d = driver();
    if (!d.runs.empty()) d.runs.front().output += line + "\n";
}

namespace {

void emit(const std::string& line) {
    emitEvent(line);
}

void finish(Run& run, const std::string& error) {
    brivolenPageRunDone(run.id, run.output.c_str(), error.empty() ? nullptr : error.c_str());
}

void resume(void*);

// Runs the front script's lines until it ends, fails, or waits on the real clock; then the
// next script in line.
void proceed() {
    auto& d = driver();
    while (!d.waiting && !d.runs.empty()) {
        Run& run = d.runs.front();
        d.script->run = &run;
        std::string error;
        while (run.next < run.lines.size() && error.empty()) {
            size_t lineNo = ++run.next;
            try {
                double pause = Script(*d.script).run(run.lines[lineNo - 1]);
                if (pause > 0) {
                    d.waiting = true;
                    emscripten_async_call(resume, nullptr, static_cast<int>(pause));
                    return;
                }
            } catch (const ScriptError& e) {
                error = "script line " + std::to_string(lineNo) + ": " + e.message;
            }
        }
        d.script->run = nullptr;
        Run done = std::move(run);
        d.runs.pop_front();
        finish(done, error);
    }
}

void resume(void*) {
    driver().waiting = false;
    proceed();
}

}  // namespace

void installDriverHook() {
    brivolenPageInstallHook();
    core::setLogSink([](const std::string& line) { emit("log: " + escapeText(line, false)); });
}

void attachDriver(WebHost& host) {
    auto& d = driver();
    d.host = &host;
    d.script = std::make_unique<PageScript>(host);
    // The lines the headless driver prints; the browser's services add their own (download:,
    // notify: shown, notify: permission) through emitEvent, which the start-up gives them.
    printScreenEvents(host.engine(), emit);
    printServiceEvents(host.engine(), emit);
    host.onFirstFrame = [] { brivolenPageFirstFrame(); };
    host.onFirstPaint = [] { brivolenPageFirstPaint(); };
    brivolenPageStarted();
}

}  // namespace engine::host::web

extern "C" {

EMSCRIPTEN_KEEPALIVE void brivolenWebRun(int id, const char* text) {
    using namespace engine::host::web;
    auto& d = driver();
    Run run;
    run.id = id;
    std::string script = text;
    size_t at = 0;
    while (at <= script.size()) {
        size_t end = script.find('\n', at);
        if (end == std::string::npos) end = script.size();
        run.lines.push_back(script.substr(at, end - at));
        at = end + 1;
    }
    if (!d.host) {
        finish(run, "the app has not started");
        return;
    }
    d.runs.push_back(std::move(run));
    if (d.runs.size() == 1 && !d.waiting) proceed();
}

EMSCRIPTEN_KEEPALIVE void brivolenWebToPage(float x, float y, float* out) {
    using namespace engine::host::web;
    auto& d = driver();
    if (!d.host) {
        out[0] = x;
        out[1] = y;
        return;
    }
    auto p = d.host->contentToPage(x, y);
    out[0] = p[0];
    out[1] = p[1];
}

}  // extern "C"
