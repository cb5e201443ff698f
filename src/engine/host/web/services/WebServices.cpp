#include "engine/host/web/services/WebServices.hpp"

#include <emscripten.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "engine/net/Http.hpp"
#include "engine/net/web/WebReachability.hpp"
#include "engine/system/Notifications.hpp"
#include "engine/system/web/WebNotifications.hpp"
#include "engine/system/web/browser.hpp"

namespace engine::host::web {

namespace {

// Texts and numbers as the driver writes them in its output lines.
std::string escapeText(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else if (c == '\0')
            out += "\\0";
        else
            out += c;
    }
    return out;
}

std::string formatNumber(double v) {
    if (std::fabs(v) < 0.005) v = 0;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2f", v);
    std::string s = buf;
    if (s.find('.') != std::string::npos) {
        while (!s.empty() && s.back() == '0') s.pop_back();
        if (!s.empty() && s.back() == '.') s.pop_back();
    }
    if (s == "-0") s = "0";
    return s;
}

EM_JS(void, brivolenPushEvent, (const char* line), {
    var hook = window.brivolen || (window.brivolen = {});
    (hook.events || (hook.events = [])).push(UTF8ToString(line));
});

// The app is in front while the page is shown and has not lost the focus to another window;
// a notification that falls due otherwise is shown by the browser as well. A page that starts
// shown counts as in front, whether or not the browser gave it the keyboard focus yet.
EM_JS(void, brivolenWatchPageState, (), {
    if (Module.brivolenPageState) return;
    var tell = function(active) {
        Module['_brivolen_page_state'](active ? 1 : 0);
    };
    var shown = function() {
        tell(document.visibilityState == 'visible');
    };
    var listeners = {visibility : shown, focus : shown, blur : function(){tell(false); }
};
document.addEventListener('visibilitychange', listeners.visibility);
window.addEventListener('focus', listeners.focus);
window.addEventListener('blur', listeners.blur);
Module.brivolenPageState = listeners;
});

EM_JS(int, brivolenPageIsShown, (), { return document.visibilityState == 'visible' ? 1 : 0; });

}  // namespace

void pushEvent(const std::string& line) {
    brivolenPushEvent(line.c_str());
}

void installServices(Engine& e, ServiceOptions options) {
    auto emit = options.emit ? options.emit : pushEvent;
    e.system.device.platformName = system::webPlatformName;
    e.system.canShowFolders = false;

    e.system.urlOpener = [emit](const std::string& url) {
        emit("url: " + url);
        return system::web::openUrl(url);
    };
    e.system.fileOfferer = [emit](const std::string& path) {
        emit("download: " + std::filesystem::path(path).filename().string());
        return system::web::downloadFile(path);
    };
    if (e.http)
        e.http->setRequestObserver([emit](const std::string& url) { emit("http: GET " + url); });

    e.reachability = std::make_unique<net::web::WebReachability>(e.queue);

    // The scheduler is made after its backend, which reads the schedule the last visit left.
    e.notifications.reset();
    auto backend = std::make_unique<system::web::WebNotifications>(
        e.clock_, options.startEpoch,
        system::web::WebNotificationOptions{
            .documents = e.system.device.documentsDir,
            .saved = options.documentsChanged,
            .shown =
                [emit](const std::string& text) { emit("notify: shown | " + escapeText(text)); },
            .answered = [emit](const std::string& answer) { emit("notify: permission " + answer); },
        });
    const core::Clock& wallClock = backend->clock();
    e.notificationBackend = std::move(backend);
    e.notifications = std::make_unique<system::Notifications>(wallClock, *e.notificationBackend);
    e.notifications->setScheduledObserver(
        [emit](double seconds, const system::NotificationContent& c) {
            emit("notify: +" + formatNumber(seconds) + " | " + escapeText(c.alert.value_or("")) +
                 " | " + escapeText(c.sound.value_or("")) + " | " +
                 (c.badge ? std::to_string(*c.badge) : std::string()));
        });
    e.notifications->setCancelAllObserver([emit] { emit("notify: cancel all"); });
    e.notifications->setApplicationState(brivolenPageIsShown() != 0);
    brivolenWatchPageState();
}

}  // namespace engine::host::web

extern "C" EMSCRIPTEN_KEEPALIVE void brivolen_page_state(int active) {
    if (!engine::Engine::exists()) return;
    auto& e = engine::Engine::current();
    if (e.notifications) e.notifications->setApplicationState(active != 0);
}
