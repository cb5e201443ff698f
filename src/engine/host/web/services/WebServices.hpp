#pragma once
// The services a web run takes from the browser, wired into the engine in one call: reachability
// from the browser's connection state, opening addresses, downloads of the files the app hands
// over, and notifications through the browser's Notification API with their schedule in the
// documents folder (HTTP over fetch the engine makes itself). Each prints the driver's lines for
// what it did ("url: ...", "http: GET ...", "notify: +SECONDS | ..."), and what only a browser
// does in lines of the same form:
//   download: NAME                  a file was handed to the browser as a download
//   notify: shown | ALERT           the browser was asked to show a notification
//   notify: permission ANSWER       the person answered the question (granted, denied, default)
#include <ctime>
#include <functional>
#include <optional>
#include <string>

#include "engine/Engine.hpp"
#include "engine/host/AppStart.hpp"

namespace engine::host::web {

struct ServiceOptions {
    /// The local time the app's clock started at (the page's `now` option); unset, reminders
    /// are timed by the browser's clock.
    std::optional<std::time_t> startEpoch;
    /// Hears each of those lines; unset, each is pushed onto `window.brivolen.events`.
    std::function<void(const std::string& line)> emit;
    /// Called after the services wrote a file in the documents folder, so that the page's
    /// storage keeps it.
    std::function<void()> documentsChanged;
};

/// Wires the browser's services into ENGINE (whose clock is the loop's) and names the platform
/// "web", so the app can say what a browser cannot do. Call once, after the documents folder is
/// loaded and before the app starts: the schedule an earlier visit left is read here, and the
/// scheduler is made anew.
void installServices(Engine& engine, ServiceOptions options);

/// Fills in the settings the page's address did not give from the page's own origin, which
/// serves the app, the forms and the trust's page alike (so no request crosses origins):
/// `backendBaseUrl` ORIGIN/tovik/, `trustWebsite` ORIGIN/trust/, `reachabilityHost` its host.
void addPageSettings(Settings& settings);

/// One output line in the driver's form, pushed onto `window.brivolen.events`.
void pushEvent(const std::string& line);

}  // namespace engine::host::web
