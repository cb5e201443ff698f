#pragma once
// The services a web run takes from the browser, wired into the engine in one call: HTTP over
// fetch (made by the engine itself), reachability from the browser's connection state, opening
// addresses, downloads of the files the app hands over, and notifications through the
// browser's Notification API with their schedule in the documents folder. Each reports what it
// did as the driver's output lines ("url: ...", "http: GET ...", "notify: ...",
// "download: ..."), which the page's test hook collects.
#include <ctime>
#include <functional>
#include <optional>
#include <string>

#include "engine/Engine.hpp"

namespace engine::host::web {

struct ServiceOptions {
    /// The local time the app's clock started at (the page's `now` option); unset, reminders
    /// are timed by the browser's clock.
    std::optional<std::time_t> startEpoch;
    /// Hears every output line; unset, each is pushed onto `window.brivolen.events`.
    std::function<void(const std::string& line)> emit;
    /// Called after the services wrote a file in the documents folder, so that the page's
    /// storage keeps it.
    std::function<void()> documentsChanged;
};

/// Wires the browser's services into ENGINE (whose clock is the loop's) and names the platform
/// "web", so the app can say what a browser cannot do. Call once, after the documents folder is
/// loaded and before the app's start-up: the schedule an earlier visit left is read here.
void installServices(Engine& engine, ServiceOptions options);

/// One output line in the driver's form, pushed onto `window.brivolen.events`.
void pushEvent(const std::string& line);

}  // namespace engine::host::web
