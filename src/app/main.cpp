#include "app/App.hpp"

#if defined(__EMSCRIPTEN__)
#include "engine/host/web/Start.hpp"

// In a browser page the app is the page's: no command line, one host.
int main() {
    return engine::host::web::runWeb(app::start);
}
#else
#include <cstring>

#include "app/diaryCommand.hpp"
#include "engine/Engine.hpp"
#include "engine/host/desktop/DesktopHost.hpp"
#include "engine/host/headless/Driver.hpp"
#include "engine/system/Notifications.hpp"
#include "engine/system/desktop/DesktopNotifications.hpp"

namespace {

// The desktop's platform without a window, for the diary's export and import: the wall clock,
// the documents folder, and the schedule of notifications the window reads at its next start.
std::shared_ptr<engine::Engine> commandPlatform(const std::string& docs) {
    struct Platform {
        engine::system::desktop::WallClock clock;
        std::unique_ptr<engine::Engine> engine;
    };
    auto p = std::make_shared<Platform>();
    auto profile = *engine::system::presetProfile("phone");
    profile.documentsDir = docs;
    p->engine = std::make_unique<engine::Engine>(p->clock, profile);
    auto& e = *p->engine;
    e.notificationBackend = std::make_unique<engine::system::desktop::DesktopNotifications>(docs);
    e.notifications =
        std::make_unique<engine::system::Notifications>(p->clock, *e.notificationBackend);
    return {p, p->engine.get()};
}

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--headless") == 0)
            return engine::host::headless::runDriver(argc, argv, app::start);
    if (app::isDiaryCommand(argc, argv))
        return app::runDiaryCommand(argc, argv, engine::host::desktop::defaultDocumentsDir(),
                                    commandPlatform);
    return engine::host::desktop::runDesktop(argc, argv, app::start);
}
#endif
