/*
 * Turns one text line at a time into actions on a ScriptHost, and sets up the event lines a run
 * prints. Script::run splits the line with tokenize, picks the command by its first word and, for
 * touches, lets target turn a text, id, image or point into coordinates before it calls the host.
 * What cannot be done is thrown as a ScriptError. The two print functions work apart from this:
 * they hang observers on the engine, which then write lines whenever events happen.
 */
#include "engine/host/Script.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "engine/host/Inspect.hpp"
#include "engine/native/Alerts.hpp"
#include "engine/net/Http.hpp"
#include "engine/semantics/Semantics.hpp"
#include "engine/system/Notifications.hpp"

namespace engine::host {
namespace {

constexpr double frameMs = 1000.0 / 60.0;

// Splits a script line into words; double-quoted words keep spaces and take \n, \" and \\.
std::vector<std::string> tokenize(const std::string& line, std::vector<bool>& quoted) {
    std::vector<std::string> words;
    size_t i = 0;
    // Each pass reads one word and adds one entry to `quoted`, so both lists keep the same length
    // and index. For `tap "Save" [2]` the words are tap, Save and [2], with only the second marked
    // as quoted.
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
                    // A backslash takes the next character with it: n, r and 0 become a line
                    // break, a carriage return and a NUL, and others stand for themselves, so \"
                    // does not end the word.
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
        // stof stops at the first character it cannot use, so "12px" gives 12 with 2 of 4
        // characters used; the throw sends that down the same path as text with no number or a
        // value out of range.
        if (used != s.size()) throw 0;
        return v;
    } catch (...) {
        throw ScriptError{std::string("expected a number for ") + what + ", got \"" + s + "\""};
    }
}

// A key as a keyboard sends it: named keys as keys, a digit or a letter as typed text.
void pressKey(Engine& engine, const std::string& name) {
    using input::Key;
    static const std::vector<std::pair<std::string, input::KeyInput>> keys = {
        {"Tab", {Key::tab, false}},       {"Shift+Tab", {Key::tab, true}},
        {"Enter", {Key::enter, false}},   {"Space", {Key::space, false}},
        {"Escape", {Key::escape, false}}, {"Left", {Key::left, false}},
        {"Right", {Key::right, false}},   {"Up", {Key::up, false}},
        {"Down", {Key::down, false}},     {"Backspace", {Key::backspace, false}},
        {"Home", {Key::home, false}},     {"End", {Key::end, false}},
    };
    for (const auto& [n, k] : keys) {
        if (n == name) {
            bool used = engine.offerHostEvent(k);
            // A space that no control took is typed, as a keyboard would type it.
            if (!used && k.key == Key::space) engine.offerHostEvent(input::TextInput{" "});
            return;
        }
    }
    if (name.size() == 1 && std::isalnum(static_cast<unsigned char>(name[0]))) {
        engine.offerHostEvent(input::TextInput{name});
        return;
    }
    throw ScriptError{"key: unknown key " + name};
}

}  // namespace

ScriptLine readScriptLine(const std::string& line) {
    ScriptLine read;
    try {
        read.words = tokenize(line, read.quoted);
    } catch (const ScriptError& e) {
        // tokenize fills `quoted` as it goes, so after a throw it holds flags for words that were
        // not returned; the reset drops them.
        read = {};
        read.error = e.message;
    }
    return read;
}

void ScriptHost::drag(float x, float y, float dx, float dy, double ms) {
    press(x, y);
    // At least one move is made, even for 0 ms; 200 ms at 16.67 ms a frame gives 12 moves.
    int frames = std::max(1, static_cast<int>(std::lround(ms / frameMs)));
    for (int i = 1; i <= frames; ++i) {
        // Each point is worked out from the start, not from the last point, so rounding does not
        // add up and the last move, with p = 1, lands on the release point.
        float p = static_cast<float>(i) / frames;
        move(x + dx * p, y + dy * p);
    }
    release(x + dx, y + dy);
}

// Resolves a target to the point at its centre. Words: TARGET [N].
std::pair<float, float> Script::target(const std::vector<std::string>& w,
                                       const std::vector<bool>& q, size_t& i) {
    if (i >= w.size()) throw ScriptError{"missing target"};
    const std::string& t = w[i];
    bool isQuoted = q[i];
    ++i;
    int nth = 0;
    // `i` moves past what was read, so that the caller finds its own arguments next. A quoted
    // "[2]" is not an index and is left for the caller.
    if (i < w.size() && !q[i] && w[i].size() > 2 && w[i].front() == '[' && w[i].back() == ']') {
        nth = static_cast<int>(toNumber(w[i].substr(1, w[i].size() - 2), "[N]"));
        ++i;
    }
    std::vector<Found> found;
    if (isQuoted) {
        found = findText(host_.engine(), t);
    } else if (t.size() > 1 && t[0] == '#') {
        found = findId(host_.engine(), t.substr(1));
    } else if (t.rfind("img:", 0) == 0) {
        found = findImage(host_.engine(), t.substr(4));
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
        // With [N] the matches are counted in reading order, rows from the top and then from the
        // left; tops no more than 0.5 apart count as one row. Matches at (200, 10.3) and (50, 10)
        // are thus numbered 2 and 1.
        std::stable_sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
            if (std::fabs(a.bounds.yMin - b.bounds.yMin) > 0.5f)
                return a.bounds.yMin < b.bounds.yMin;
            return a.bounds.xMin < b.bounds.xMin;
        });
        if (nth > static_cast<int>(found.size()))
            throw ScriptError{"only " + std::to_string(found.size()) + " objects match " + t};
        return {found[nth - 1].centerX(), found[nth - 1].centerY()};
    }
    // Draw order runs from back to front, so without [N] the last match is the one drawn on top.
    return {found.back().centerX(), found.back().centerY()};
}

double Script::run(const std::string& line) {
    std::vector<bool> q;
    auto w = tokenize(line, q);
    if (w.empty()) return 0;
    const std::string cmd = w[0];
    size_t i = 1;
    // The count includes the command word, so need(2) asks for one argument.
    auto need = [&](size_t n) {
        if (w.size() < n) throw ScriptError{cmd + ": missing arguments"};
    };
    if (cmd == "wait") {
        need(2);
        double ms = toNumber(w[1], "MS");
        // A host that moved its own time needs no pause, so 0 is returned at the end; otherwise
        // the caller must let these ms pass.
        if (!host_.wait(ms)) return ms;
    } else if (cmd == "tap") {
        auto [x, y] = target(w, q, i);
        host_.press(x, y);
        host_.release(x, y);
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
        // `i` already stands after the target, so DX, DY and MS are counted from there, whether or
        // not the target had an [N].
        if (i + 2 > w.size()) throw ScriptError{"drag: missing DX DY"};
        float dx = toNumber(w[i], "DX"), dy = toNumber(w[i + 1], "DY");
        double ms = i + 2 < w.size() ? toNumber(w[i + 2], "MS") : 200;
        host_.drag(x, y, dx, dy, ms);
    } else if (cmd == "alert") {
        need(2);
        if (!host_.engine().alerts.press(w[1]))
            throw ScriptError{"no alert has a button \"" + w[1] + "\""};
        // Like fill, type, goto, notify and key, this changes the engine directly and then runs
        // one frame, while touches leave the stepping to the host's own calls.
        host_.step();
    } else if (cmd == "fill") {
        need(3);
        if (!fillInput(host_.engine(), w[1], w[2]))
            throw ScriptError{"no native input has the placeholder \"" + w[1] + "\""};
        host_.step();
    } else if (cmd == "type") {
        need(2);
        if (!typeInput(host_.engine(), w[1]))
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
        // Order is free after the text: `notify "Hi" "ding" inactive` gives the sound ding and the
        // state inactive. A second quoted word is an error, and the last of several state words
        // counts.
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
        auto& notifications = host_.engine().notifications;
        if (!notifications) throw ScriptError{"notifications are not available"};
        system::NotificationEvent event;
        event.applicationState = active ? "active" : "inactive";
        event.alert = w[1];
        event.sound = sound;
        notifications->deliver(event);
        host_.step();
    } else if (cmd == "scene") {
        host_.write("scene: " + host_.engine().scenes.currentKey() + "\n");
    } else if (cmd == "dump") {
        host_.write(dumpTree(host_.engine(), nativeLines(host_.engine())));
    } else if (cmd == "tree") {
        host_.write(semantics::treeText(semantics::snapshot(host_.engine())));
    } else if (cmd == "key") {
        need(2);
        pressKey(host_.engine(), w[1]);
        host_.step();
    } else if (cmd == "shot") {
        need(2);
        auto written = host_.shot(w[1]);
        if (!written) throw ScriptError{"shot: no renderer in this build"};
        if (!*written) throw ScriptError{"shot: could not write " + w[1]};
    } else if (cmd == "draw") {
        // The frame drawn as a window would draw it, and nothing written: for timing.
        auto drawn = host_.shot("");
        if (!drawn) throw ScriptError{"draw: no renderer in this build"};
        if (!*drawn) throw ScriptError{"draw: the frame could not be drawn"};
    } else {
        throw ScriptError{"unknown command " + cmd};
    }
    return 0;
}

std::string alertLine(const native::Alert& a) {
    std::string line =
        "alert: " + escapeText(a.title, false) + " | " + escapeText(a.message, false);
    for (auto& b : a.buttons) line += " | " + escapeText(b, false);
    return line;
}

// Each observer set here replaces the one before it, such as a host's own badge observer. `out` is
// copied into each, so what it refers to must last as long as the engine may report.
void printScreenEvents(Engine& e, std::function<void(const std::string&)> out) {
    e.scenes.onSceneChange = [out](const std::string& key) { out("scene: " + key); };
    e.alerts.onShow = [out](const native::Alert& a) { out(alertLine(a)); };
    e.system.badgeObserver = [out](int n) { out("badge: " + std::to_string(n)); };
}

void printServiceEvents(Engine& e, std::function<void(const std::string&)> out) {
    // The opener in place at this moment is kept inside the new one, and its answer is passed on;
    // with none set, the address counts as opened. Calling this twice would wrap the wrapper and
    // print each address twice.
    e.system.urlOpener = [out, opener = e.system.urlOpener](const std::string& url) {
        out("url: " + url);
        return opener ? opener(url) : true;
    };
    // Both services are optional and looked up only now, so this has to be called after they are
    // created; otherwise their events are not printed.
    if (e.notifications) {
        e.notifications->setScheduledObserver(
            [out](double seconds, const system::NotificationContent& c) {
                out("notify: +" + formatNumber(seconds) + " | " +
                    escapeText(c.alert.value_or(""), false) + " | " +
                    escapeText(c.sound.value_or(""), false) + " | " +
                    (c.badge ? std::to_string(*c.badge) : std::string()));
            });
        e.notifications->setCancelAllObserver([out] { out("notify: cancel all"); });
    }
    if (e.http)
        e.http->setRequestObserver([out](const std::string& url) { out("http: GET " + url); });
}

}  // namespace engine::host
