#include "engine/host/headless/Soak.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "engine/audio/Audio.hpp"
#include "engine/core/Log.hpp"
#include "engine/host/headless/Alive.hpp"
#include "engine/host/headless/HeadlessHost.hpp"
#include "engine/native/Natives.hpp"
#include "engine/native/TextInput.hpp"
#include "engine/net/Http.hpp"
#include "engine/system/Notifications.hpp"

namespace engine::host::headless {
namespace {

void out(const std::string& line) {
    std::fputs(line.c_str(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

std::string localTimeText(std::time_t t) {
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
    return buf;
}

// What people type and paste: words, accents, scripts written right to left, emoji with
// joiners, combining marks, line breaks, quotes and percent signs, a NUL, and bytes that are
// not UTF-8 at all (cut sequences, a lone continuation byte, an encoded surrogate).
const char* const textPieces[] = {
    "a",
    "Hello",
    " ",
    "feeling low",
    "\n",
    "\r\n",
    "\t",
    "'",
    "\"",
    "%",
    "%20",
    "\\",
    "é",
    "ß",
    "日本語",
    "مرحبا بك",
    "שלום",
    "\u200f",
    "e\u0301",
    "😀",
    "👨‍👩‍👧",
    "🏳️‍🌈",
    "x\xff",
    "\xc3",
    "\xe2\x82",
    "\x80",
    "\xed\xa0\x80",
    "\xf4\x90\x80\x80",
    "0",
    "-1",
    "99",
    "1e30",
    "<b>",
    "&amp;",
    "\0",
};

std::string randomText(std::mt19937& rng) {
    constexpr size_t kinds = sizeof textPieces / sizeof textPieces[0];
    // Mostly a few words; now and then a long paste.
    size_t pieces = rng() % 20 == 0 ? 200 + rng() % 800 : rng() % 12;
    std::string text;
    for (size_t i = 0; i < pieces; ++i) {
        size_t k = rng() % kinds;
        // The NUL piece is the one whose c_str() is empty.
        if (textPieces[k][0] == '\0')
            text += '\0';
        else
            text += textPieces[k];
    }
    return text;
}

std::string point(float x, float y) {
    return formatNumber(x) + "," + formatNumber(y);
}

class Soak {
  public:
    explicit Soak(const SoakRun& run) : run_(run), rng_(run.seed), epoch_(run.startEpoch) {}

    int run() {
        auto oldSink = core::setLogSink([this](const std::string& line) {
            // The last lines the app logged, printed with a failure.
            recentLog_.push_back(line);
            if (recentLog_.size() > 4) recentLog_.erase(recentLog_.begin());
        });
        open({});
        host_->advance(5000);
        homeKey_ = engine().scenes.currentKey();
        rest_ = alive(engine());
        check();
        long nextRest = 300 + static_cast<long>(rng_() % 600);
        for (event_ = 1; event_ <= run_.events; ++event_) {
            if (run_.beforeEvent) run_.beforeEvent(event_);
            ++eventsOn_[engine().scenes.currentKey()];
            if (event_ == nextRest) {
                backToRest();
                nextRest = event_ + 300 + static_cast<long>(rng_() % 600);
            } else {
                oneEvent();
            }
            if (trace_)
                out("monkey: event " + std::to_string(event_) + ": " + what_ + " -> " +
                    engine().scenes.currentKey());
            host_->advance(50);
            check();
        }
        out(eventsByScreen());
        host_.reset();
        core::setLogSink(std::move(oldSink));
        out("monkey: " + std::to_string(run_.events) + " events, seed " +
            std::to_string(run_.seed) + ", " + std::to_string(failures_) + " failures");
        return failures_ ? 1 : 0;
    }

  private:
    Engine& engine() { return host_->engine(); }

    // Starts the app on the documents folder at wall time `epoch_`, with the schedule of
    // notifications the system kept while it was closed (wall times in seconds).
    void open(const std::vector<std::pair<double, system::NotificationContent>>& kept) {
        host_ = std::make_unique<HeadlessHost>(run_.device, epoch_,
                                               run_.seed + static_cast<uint32_t>(restarts_));
        for (auto& [due, content] : kept)
            engine().notifications->schedule(due - static_cast<double>(epoch_), content);
        // A request's answer lands on the frame after it was asked for, however long the
        // network takes, so that a run replays the same way on a fast or a slow connection.
        host_->beforeFrame.push_back([this](double) {
            auto* http = engine().http.get();
            auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (http && http->inFlight() > 0 && engine().queue.empty() &&
                   std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::microseconds(200));
        });
        if (run_.start) run_.start(engine(), run_.settings);
        down_ = false;
    }

    // Closes the app the way a user swipes it away, mid-gesture or not, and opens it again.
    void restart() {
        auto& e = engine();
        std::vector<std::pair<double, system::NotificationContent>> kept;
        for (auto& p : e.notifications->pending())
            kept.emplace_back(static_cast<double>(epoch_) + p.dueMs / 1000.0, p.content);
        std::time_t wall = e.system.time();
        host_.reset();
        epoch_ = wall;
        ++restarts_;
        open(kept);
        host_->advance(3000);
    }

    float rx() {
        return std::uniform_real_distribution<float>(0, engine().stage.contentWidth)(rng_);
    }
    float ry() {
        return std::uniform_real_distribution<float>(0, engine().stage.contentHeight)(rng_);
    }

    // A point worth touching: mostly the centre of something shown, else anywhere.
    // Mostly what the app names (an id, a text: its buttons, days and labels), then anything
    // shown, then anywhere at all.
    std::pair<float, float> somewhere() {
        int r = static_cast<int>(rng_() % 6);
        if (r < 5) {
            auto shown = host_->shown();
            if (r < 3)
                std::erase_if(shown, [](const Found& f) {
                    return f.object->id.empty() && !dynamic_cast<display::Text*>(f.object);
                });
            if (!shown.empty()) {
                auto& f = shown[rng_() % shown.size()];
                return {f.centerX(), f.centerY()};
            }
        }
        return {rx(), ry()};
    }

    void tap() {
        auto [x, y] = somewhere();
        what_ = "tap " + point(x, y);
        host_->tap(x, y);
    }

    void press() {
        auto [x, y] = somewhere();
        what_ = "press " + point(x, y);
        host_->press(x, y);
        down_ = true;
        heldFor_ = 0;
        fx_ = x;
        fy_ = y;
    }

    void moveHeld() {
        int steps = 1 + static_cast<int>(rng_() % 5);
        float tx = rx(), ty = ry();
        what_ = "move to " + point(tx, ty);
        for (int i = 1; i <= steps; ++i)
            host_->move(fx_ + (tx - fx_) * i / steps, fy_ + (ty - fy_) * i / steps);
        fx_ = tx;
        fy_ = ty;
    }

    void releaseHeld() {
        what_ = "release " + point(fx_, fy_);
        host_->release(fx_, fy_);
        down_ = false;
    }

    // A drag through a few random points, each leg over its own number of frames.
    void multiDrag() {
        auto [x, y] = somewhere();
        what_ = "drag from " + point(x, y);
        host_->press(x, y);
        int legs = 1 + static_cast<int>(rng_() % 4);
        for (int l = 0; l < legs; ++l) {
            float tx = rx(), ty = ry();
            int frames = 1 + static_cast<int>(rng_() % 20);
            for (int i = 1; i <= frames; ++i)
                host_->move(x + (tx - x) * i / frames, y + (ty - y) * i / frames);
            x = tx;
            y = ty;
        }
        host_->release(x, y);
    }

    // A short fast swipe: a long way in two or three frames.
    void fling() {
        auto [x, y] = somewhere();
        float w = engine().stage.contentWidth, h = engine().stage.contentHeight;
        float dx = (rng_() % 2 ? 1 : -1) * w * (0.3f + (rng_() % 70) / 100.0f);
        float dy = rng_() % 3 == 0 ? (rng_() % 2 ? 1 : -1) * h * 0.5f : (rng_() % 40) - 20.0f;
        what_ = "fling from " + point(x, y) + " by " + point(dx, dy);
        host_->drag(x, y, dx, dy, 20 + rng_() % 40);
    }

    // Text into the focused input, or into some editable one as if it had been tapped first.
    void type() {
        std::string text = randomText(rng_);
        what_ = "type " + std::to_string(text.size()) + " bytes";
        if (host_->typeInput && host_->typeInput(text)) {
            host_->step();
            return;
        }
        std::vector<native::TextInput*> editable;
        for (auto& o : native::nativeObjects(engine()))
            if (o->kind() != native::NativeKind::web && o->isShown())
                if (auto* in = static_cast<native::TextInput*>(o.get()); in->isEditable())
                    editable.push_back(in);
        if (editable.empty()) {
            what_ += " (no input)";
            return;
        }
        editable[rng_() % editable.size()]->fill(text);
        host_->step();
    }

    void wait() {
        // Mostly a moment; now and then long enough for a reminder to fall due.
        double ms = rng_() % 10 == 0 ? 5000 + rng_() % 60000 : rng_() % 2000;
        what_ = "wait " + formatNumber(ms);
        host_->advance(ms);
    }

    // A notification arriving: one of those scheduled, or a stray one, in front or behind.
    void notify() {
        auto pending = engine().notifications->pending();
        bool active = rng_() % 2;
        what_ = std::string("notification ") + (active ? "active" : "inactive");
        if (!host_->deliverNotification) return;
        if (!pending.empty() && rng_() % 2) {
            auto& p = pending[rng_() % pending.size()];
            host_->deliverNotification(p.content.alert.value_or(""), p.content.sound, active);
        } else {
            host_->deliverNotification(randomText(rng_), std::nullopt, active);
        }
    }

    void answerAlert() {
        auto& a = *engine().alerts.standing().back();
        int button = 1 + static_cast<int>(rng_() % std::max<size_t>(1, a.buttons.size()));
        what_ = "alert button " + std::to_string(button);
        engine().alerts.pressIndex(button);
    }

    void oneEvent() {
        if (down_) {
            ++heldFor_;
            int r = static_cast<int>(rng_() % 100);
            if (heldFor_ > 12 || r < 30)
                releaseHeld();
            else if (r < 70)
                moveHeld();
            else if (r < 90)
                wait();  // a finger held across whatever the timers do
            else
                type();
            return;
        }
        int r = static_cast<int>(rng_() % 1000);
        if (!engine().alerts.standing().empty() && r < 300)
            answerAlert();
        else if (r < 450)
            tap();
        else if (r < 550)
            press();
        else if (r < 640)
            multiDrag();
        else if (r < 720)
            fling();
        else if (r < 820)
            type();
        else if (r < 950)
            wait();
        else if (r < 990)
            notify();
        else if (r < 993)
            backToRest();
        else if (r < 997) {
            // A jump to any screen, so that the deep ones are reached often.
            auto keys = engine().scenes.keys();
            const std::string& key = keys[rng_() % keys.size()];
            what_ = "goto " + key;
            openScreen(key);
        } else {
            what_ = "restart";
            restart();
        }
    }

    // Steers the run out of wherever it is (a run that ends up deep in one editor would test
    // little else) back to the first screen, and checks that nothing the screens on the way
    // made is still alive.
    void backToRest() {
        if (down_) releaseHeld();
        what_ = "back to " + homeKey_;
        auto& e = engine();
        host_->advance(1000);
        for (int i = 0; i < 20 && !e.alerts.standing().empty(); ++i) {
            e.alerts.pressIndex(1);
            host_->advance(500);
        }
        // Through another screen when already there, so that whatever lies open over the
        // first screen (a side menu, a half-made entry) goes the way a screen change takes it.
        if (e.scenes.currentKey() == homeKey_) {
            auto keys = e.scenes.keys();
            std::erase(keys, homeKey_);
            if (!keys.empty()) openScreen(keys[rng_() % keys.size()]);
            host_->advance(2000);
            for (int i = 0; i < 20 && !e.alerts.standing().empty(); ++i) {
                e.alerts.pressIndex(1);
                host_->advance(500);
            }
        }
        openScreen(homeKey_);
        host_->advance(3000);
        if (e.scenes.currentKey() != homeKey_ || !e.alerts.standing().empty()) return;
        Alive now = alive(e);
        // Music goes on across screens, and its clock with it.
        if (e.audio)
            for (int channel = 1; channel <= 32; ++channel)
                if (e.audio->isChannelActive(channel)) now.timers = rest_.timers;
        report("leftovers",
               now == rest_ ? "" : describe(now) + "; at the start " + describe(rest_));
    }

    // How many events each screen received, most first, with the registered screens the run
    // never reached at 0: where the run spent its time, and what it missed.
    std::string eventsByScreen() {
        auto counts = eventsOn_;
        for (const auto& key : engine().scenes.keys()) counts.try_emplace(key, 0);
        std::vector<std::pair<std::string, long>> sorted(counts.begin(), counts.end());
        std::stable_sort(sorted.begin(), sorted.end(),
                         [](const auto& a, const auto& b) { return a.second > b.second; });
        std::string line = "monkey: events by screen:";
        for (size_t i = 0; i < sorted.size(); ++i)
            line += (i ? ", " : " ") + (sorted[i].first.empty() ? "(none)" : sorted[i].first) +
                    " " + std::to_string(sorted[i].second);
        return line;
    }

    // As the driver's `goto KEY`: no effect, `sceneInfoIndex` 0.
    void openScreen(const std::string& key) {
        scene::GotoOptions o;
        o.params.set("sceneName", key).set("sceneInfoIndex", 0);
        engine().scenes.gotoScene(key, o);
    }

    void check() {
        auto& e = engine();
        std::string key = e.scenes.currentKey();
        report("screen", key.empty() ? "no current screen"
                         : !e.scenes.isRegistered(key)
                             ? "the current screen " + key + " is not registered"
                             : "");
        report("hidden",
               !e.scenes.isTransitioning() && e.scenes.hiddenCount() > 0
                   ? std::to_string(e.scenes.hiddenCount()) + " hidden screens after the change"
                   : "");
        for (auto& [name, fn] : e.consistencyChecks) report(name, fn());
    }

    // A failure counts when a check starts failing or fails in a new way; a state that stays
    // wrong is reported once, not after every event that follows.
    void report(const std::string& name, const std::string& fault) {
        auto it = failing_.find(name);
        if (fault.empty()) {
            if (it != failing_.end()) failing_.erase(it);
            return;
        }
        if (it != failing_.end() && it->second == fault) return;
        failing_[name] = fault;
        ++failures_;
        out("monkey: seed " + std::to_string(run_.seed) + ", event " + std::to_string(event_) +
            " (" + what_ + " on " + engine().scenes.currentKey() + "), --now \"" +
            localTimeText(run_.startEpoch) + "\": " + name + ": " + escapeText(fault, false));
        for (auto& l : recentLog_) out("monkey:   log: " + escapeText(l, false));
    }

    SoakRun run_;
    // Every event as it runs, to follow a replay up to a failure.
    bool trace_ = std::getenv("BRIVOLEN_SOAK_TRACE") != nullptr;
    std::mt19937 rng_;
    std::time_t epoch_;
    std::unique_ptr<HeadlessHost> host_;
    int restarts_ = 0;
    long event_ = 0;
    long failures_ = 0;
    std::string what_ = "start";
    bool down_ = false;
    int heldFor_ = 0;
    float fx_ = 0, fy_ = 0;
    std::string homeKey_;
    Alive rest_{};
    std::map<std::string, std::string> failing_;
    std::map<std::string, long> eventsOn_;  ///< events by the screen showing when each began
    std::vector<std::string> recentLog_;
};

}  // namespace

int runSoak(const SoakRun& run) {
    return Soak(run).run();
}

}  // namespace engine::host::headless
