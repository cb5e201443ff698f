/*
 * Keeps the reminder schedule in one text file and shows due reminders through the browser, using
 * small JavaScript functions embedded with EM_JS. load() and save() pass the file's text through
 * parseSchedule and formatSchedule, while present() hands an alert to the browser. Permission
 * takes a longer way: scheduling() asks, the browser answers later through the exported C function
 * at the end, and that reaches the live object through the `current` pointer.
 */
#include "engine/system/web/WebNotifications.hpp"

#include <emscripten.h>

#include <cstdio>
#include <fstream>
#include <iterator>

#include "engine/core/Log.hpp"
#include "engine/system/NotificationSchedule.hpp"

namespace engine::system::web {

namespace {

// The exported C function has no object of its own to work on, so the constructor leaves one here
// and the destructor takes it away.
WebNotifications* current = nullptr;

EM_JS(double, brivolenDateNow, (), { return Date.now(); });

EM_JS(int, brivolenNotificationsAllowed, (), {
    return typeof Notification != 'undefined' && Notification.permission == 'granted' ? 1 : 0;
});

// Asks only while the person has not answered yet; the answer comes back to the program.
EM_JS(void, brivolenAskNotifications, (), {
    if (typeof Notification == 'undefined' || Notification.permission != 'default') return;
    // Older browsers answer through the callback, newer ones through the promise (some both).
    var told = false;
    var answered = function(answer) {
        if (told) return;
        told = true;
        // The answer crosses as a number, 1 for granted, 2 for denied and 0 for anything else;
        // brivolen_notification_permission turns it back into the word.
        Module['_brivolen_notification_permission'](answer == 'granted'  ? 1
                                                    : answer == 'denied' ? 2
                                                                         : 0);
    };
    try {
        var asked = Notification.requestPermission(answered);
        if (asked && asked.then) asked.then(answered);
    } catch (e) {
        answered('default');
    }
});

// A phone's browser shows notifications only through the service worker; a desktop browser
// without one takes the Notification constructor. A tap brings the app's page to the front.
EM_JS(int, brivolenShowNotification, (const char* title, const char* body), {
    if (typeof Notification == 'undefined' || Notification.permission != 'granted') return 0;
    var options = {body : UTF8ToString(body), tag : 'brivolen-reminder-' + Date.now()};
    var heading = UTF8ToString(title);
    var direct = function() {
        try {
            var shown = new Notification(heading, options);
            shown.onclick = function() {
                window.focus();
                shown.close();
            };
        } catch (e) {
        }
    };
    if (navigator.serviceWorker && navigator.serviceWorker.controller) {
        // `ready` waits until a worker is active, so it is used only when a controller shows there
        // is one. If showNotification is refused, the constructor is tried instead.
        navigator.serviceWorker.ready
            .then(
                function(registration) { return registration.showNotification(heading, options); })
            .catch(direct);
    } else {
        direct();
    }
    return 1;
});

}  // namespace

PageWallClock::PageWallClock(const core::Clock& loop, std::optional<std::time_t> start)
    : loop_(loop) {
    if (start) {
        startMs_ = static_cast<double>(*start) * 1000.0;
        // The loop's reading is kept so that only time passed since now counts. With a start of
        // 1000 s, the loop at 250 ms here and at 750 ms later, nowMs() gives 1,000,000 + 500 =
        // 1,000,500.
        loopAtStart_ = loop_.nowMs();
    }
}

double PageWallClock::nowMs() const {
    return startMs_ ? *startMs_ + (loop_.nowMs() - loopAtStart_) : brivolenDateNow();
}

// file_ is built from options_, not from the parameter, which has been moved from by then; this
// relies on options_ being declared before file_.
WebNotifications::WebNotifications(const core::Clock& loop, std::optional<std::time_t> start,
                                   WebNotificationOptions options)
    : clock_(loop, start),
      options_(std::move(options)),
      file_(options_.documents + "/" + fileName) {
    current = this;
}

WebNotifications::~WebNotifications() {
    // A newer object may have taken the pointer already, and its entry must stay.
    if (current == this) current = nullptr;
}

std::vector<PendingNotification> WebNotifications::load() {
    std::ifstream in(file_, std::ios::binary);
    if (!in) return {};
    std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    return parseSchedule(text);
}

// Written beside the file and renamed over it, so a page closed mid-write never leaves half a
// schedule; the browser's file system is in memory, so this takes no time worth a thread.
void WebNotifications::save(const std::vector<PendingNotification>& schedule) {
    const std::string temporary = file_ + ".tmp";
    bool written = false;
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        const std::string text = formatSchedule(schedule);
        // The flush brings a write error out while it can still be tested, and the inner scope
        // closes the stream before the rename.
        written =
            out && out.write(text.data(), static_cast<std::streamsize>(text.size())) && out.flush();
    }
    if (!written || std::rename(temporary.c_str(), file_.c_str()) != 0) {
        std::remove(temporary.c_str());
        core::log("notifications: could not save the schedule");
        return;
    }
    if (options_.saved) options_.saved();
}

void WebNotifications::present(const NotificationEvent& event) {
    // An event without alert text has nothing to show, so neither the browser nor `shown` hears of
    // it.
    if (!event.alert) return;
    if (brivolenShowNotification("Brivolen", event.alert->c_str()) == 0) {
        core::log("notifications: the browser may not show notifications");
        return;
    }
    if (options_.shown) options_.shown(*event.alert);
}

void WebNotifications::scheduling() {
    // Later calls return here, so one object asks at most once, and not at all when leave is
    // already given.
    if (asked_) return;
    asked_ = true;
    if (brivolenNotificationsAllowed() == 0) brivolenAskNotifications();
}

void WebNotifications::permissionAnswered(const char* answer) {
    if (current && current->options_.answered) current->options_.answered(answer);
}

}  // namespace engine::system::web

extern "C" EMSCRIPTEN_KEEPALIVE void brivolen_notification_permission(int answer) {
    engine::system::web::WebNotifications::permissionAnswered(answer == 1   ? "granted"
                                                              : answer == 2 ? "denied"
                                                                            : "default");
}
