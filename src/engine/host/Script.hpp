#pragma once
// The driver's script, whichever host runs it: one command a line (`wait`, `tap`, `press`,
// `move`, `release`, `drag`, `alert`, `fill`, `type`, `goto`, `notify`, `scene`, `dump`, `shot`,
// `draw`, `tree`, `key`), and the event lines a run prints as they happen (`scene:`, `log:`,
// `alert:`, `url:`, `notify:`, `badge:`, `http:`).
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/Engine.hpp"

namespace engine::native {
struct Alert;
}

namespace engine::host {

/// One script line as the driver reads it: its words, each marked as quoted or not; a line it
/// cannot read (an unclosed quote) has its reason in `error` and no words.
struct ScriptLine {
    std::vector<std::string> words;
    std::vector<bool> quoted;
    std::string error;
};
ScriptLine readScriptLine(const std::string& line);

/// What stops a script: an unknown command, a target that matches nothing, a bad number.
struct ScriptError {
    std::string message;
};

/// What a host offers a script. Touches run one frame each, as a finger's phases would.
class ScriptHost {
  public:
    virtual ~ScriptHost() = default;
    virtual Engine& engine() = 0;
    /// Runs exactly one frame.
    virtual void step() = 0;
    /// Moves the app's time on by MS. False when the host lets MS of real time pass before
    /// the script goes on (the caller then resumes it).
    virtual bool wait(double ms) = 0;
    virtual void press(float x, float y) = 0;
    virtual void move(float x, float y) = 0;
    virtual void release(float x, float y) = 0;
    /// Press, move by (dx, dy) over `ms` one frame at a time, release.
    virtual void drag(float x, float y, float dx, float dy, double ms);
    /// Writes the screen to PATH ("" draws without writing); null where the host cannot.
    virtual std::optional<bool> shot(const std::string& path) {
        (void)path;
        return std::nullopt;
    }
    /// The script's own answers (`scene`, `dump`): whole lines, each ending in a line break.
    virtual void write(const std::string& text) = 0;
};

/// Runs a script's lines one at a time on a host.
class Script {
  public:
    explicit Script(ScriptHost& host) : host_(host) {}
    /// Runs one line; throws ScriptError. Returns the real time in ms to let pass before the
    /// next line (a `wait` the host does not run itself), else 0.
    double run(const std::string& line);

  private:
    std::pair<float, float> target(const std::vector<std::string>& w, const std::vector<bool>& q,
                                   size_t& i);
    ScriptHost& host_;
};

/// The event line of an alert: "alert: TITLE | MESSAGE | BUTTON | ...".
std::string alertLine(const native::Alert& alert);
/// Makes the engine tell OUT the event lines of what the app shows: screen changes, alerts and
/// the badge.
void printScreenEvents(Engine& engine, std::function<void(const std::string&)> out);
/// The same for what the app hands the platform: opened addresses (passed on to the opener that
/// was set), scheduled and cancelled notifications, HTTP requests.
void printServiceEvents(Engine& engine, std::function<void(const std::string&)> out);

}  // namespace engine::host
