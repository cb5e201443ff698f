#include "engine/host/web/Services.hpp"

#include "engine/core/Log.hpp"
#include "engine/net/web/WebReachability.hpp"
#include "engine/system/Notifications.hpp"

namespace engine::host::web {

void wireServices(Engine& engine, const core::Clock& notificationClock) {
    engine.reachability = std::make_unique<net::web::WebReachability>(engine.queue);
    // Until the page opens addresses itself, each is written to the log and refused.
    engine.system.urlOpener = [](const std::string& url) {
        core::log("nothing in this page opens " + url);
        return false;
    };
    // Reminders are kept for this visit only until the page keeps them.
    engine.notificationBackend = std::make_unique<system::NotificationBackend>();
    engine.notifications =
        std::make_unique<system::Notifications>(notificationClock, *engine.notificationBackend);
}

}  // namespace engine::host::web
