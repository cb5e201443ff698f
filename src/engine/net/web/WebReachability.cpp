#include "engine/net/web/WebReachability.hpp"

#include <emscripten.h>

namespace engine::net::web {

namespace {

WebReachability* current = nullptr;

EM_JS(int, brivolenIsOnline, (), { return navigator.onLine == false ? 0 : 1; });

EM_JS(void, brivolenWatchOnline, (), {
    if (Module.brivolenOnline) return;
    var online = function() {
        Module['_brivolen_online_changed'](1);
    };
    var offline = function() {
        Module['_brivolen_online_changed'](0);
    };
    window.addEventListener('online', online);
    window.addEventListener('offline', offline);
    Module.brivolenOnline = {online : online, offline : offline};
});

EM_JS(void, brivolenUnwatchOnline, (), {
    var listeners = Module.brivolenOnline;
    if (!listeners) return;
    window.removeEventListener('online', listeners.online);
    window.removeEventListener('offline', listeners.offline);
    Module.brivolenOnline = null;
});

}  // namespace

WebReachability::WebReachability(core::PostQueue& queue) : queue_(queue) {
    current = this;
    brivolenWatchOnline();
}

WebReachability::~WebReachability() {
    if (current == this) {
        current = nullptr;
        brivolenUnwatchOnline();
    }
    liveness_.kill();
}

void WebReachability::started(const std::string&) {
    // The new watch hears the answer at the next completion step, never inside watch().
    post(brivolenIsOnline() != 0);
}

void WebReachability::refresh() {
    post(brivolenIsOnline() != 0);
}

void WebReachability::changed(bool online) {
    if (current) current->post(online);
}

void WebReachability::post(bool online) {
    std::weak_ptr<bool> alive = liveness_.watch();
    queue_.post([this, alive, online] {
        auto a = alive.lock();
        if (!a || !*a) return;
        for (const auto& host : watchedHosts()) report(host, online);
    });
}

}  // namespace engine::net::web

extern "C" EMSCRIPTEN_KEEPALIVE void brivolen_online_changed(int online) {
    engine::net::web::WebReachability::changed(online != 0);
}
