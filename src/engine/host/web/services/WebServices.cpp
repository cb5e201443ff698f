#include "engine/host/web/services/WebServices.hpp"

#include <emscripten.h>

#include <algorithm>
#include <filesystem>
#include <memory>

#include "engine/host/Inspect.hpp"
#include "engine/host/Script.hpp"
#include "engine/net/web/WebReachability.hpp"
#include "engine/system/Notifications.hpp"
#include "engine/system/web/WebNotifications.hpp"
#include "engine/system/web/browser.hpp"

namespace engine::host::web {

namespace {

EM_JS(void, brivolenPushEvent, (const char* line), {
    var hook = window.brivolen || (window.brivolen = {});
    (hook.events || (hook.events = [])).push(UTF8ToString(line));
});

// Writes a part of the page's address into INTO (SIZE bytes with its NUL) and returns its
// whole length, so a caller whose buffer was short can ask again.
EM_JS(int, brivolenPageAddressPart, (int part, char* into, int size), {
    var text = String((part == 0 ? window.location.origin : window.location.hostname) || "");
    stringToUTF8(text, into, size);
    return lengthBytesUTF8(text);
});

std::string pageAddressPart(int part) {
    std::string text(256, '\0');
    int length = brivolenPageAddressPart(part, text.data(), static_cast<int>(text.size()));
    if (length >= static_cast<int>(text.size())) {
        text.assign(static_cast<std::size_t>(length) + 1, '\0');
        length = brivolenPageAddressPart(part, text.data(), static_cast<int>(text.size()));
    }
    text.resize(static_cast<std::size_t>(std::max(0, length)));
    return text;
}

}  // namespace

void addPageSettings(Settings& settings) {
    const std::string origin = pageAddressPart(0);
    const std::string host = pageAddressPart(1);
    // A page opened from a file has no origin to talk to: the app's own defaults stay.
    if (origin.rfind("http://", 0) != 0 && origin.rfind("https://", 0) != 0) return;
    settings.try_emplace("backendBaseUrl", origin + "/tovik/");
    settings.try_emplace("trustWebsite", origin + "/trust/");
    if (!host.empty()) settings.try_emplace("reachabilityHost", host);
}

void pushEvent(const std::string& line) {
    brivolenPushEvent(line.c_str());
}

void installServices(Engine& e, ServiceOptions options) {
    auto emit = options.emit ? options.emit : pushEvent;
    e.system.device.platformName = system::webPlatformName;
    e.system.canShowFolders = false;
    e.system.urlOpener = system::web::openUrl;
    e.system.fileOfferer = [emit](const std::string& path) {
        emit("download: " + std::filesystem::path(path).filename().string());
        return system::web::downloadFile(path);
    };
    e.reachability = std::make_unique<net::web::WebReachability>(e.queue);

    // The scheduler is made after its backend, which reads the schedule the last visit left,
    // and goes before it.
    e.notifications.reset();
    auto backend = std::make_unique<system::web::WebNotifications>(
        e.clock_, options.startEpoch,
        system::web::WebNotificationOptions{
            .documents = e.system.device.documentsDir,
            .saved = options.documentsChanged,
            .shown =
                [emit](const std::string& text) {
                    emit("notify: shown | " + escapeText(text, false));
                },
            .answered = [emit](const std::string& answer) { emit("notify: permission " + answer); },
        });
    const core::Clock& wallClock = backend->clock();
    e.notificationBackend = std::move(backend);
    e.notifications = std::make_unique<system::Notifications>(wallClock, *e.notificationBackend);
    // The lines the driver prints for the same services: url:, http: GET and notify: +SECONDS.
    printServiceEvents(e, emit);
}

}  // namespace engine::host::web
