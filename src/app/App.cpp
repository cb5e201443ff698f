#include "app/App.hpp"

#include "app/config.hpp"
#include "app/helpers/consistency.hpp"
#include "app/helpers/networkCalls.hpp"
#include "app/helpers/sideMenu.hpp"
#include "app/helpers/stores.hpp"
#include "app/helpers/utilities.hpp"
#include "app/scenes/Screens.hpp"
#include "engine/audio/Audio.hpp"
#include "engine/core/Log.hpp"
#include "engine/system/Assets.hpp"
#include "engine/system/Notifications.hpp"

namespace app {
namespace {

// The reminder sound the handler loaded last; released before the next one loads.
engine::audio::AudioHandle& lastReminderSound() {
    static engine::audio::AudioHandle handle;
    return handle;
}

}  // namespace

void onLocalNotification(const engine::system::NotificationEvent& event) {
    if (event.type != "local") return;
    auto& e = engine::Engine::current();
    e.system.setBadge(0);
    if (event.applicationState != "active" || !event.alert) return;
    if (event.sound && e.audio) {
        e.audio->stop(channels::reminderSound);
        if (lastReminderSound().isValid()) e.audio->dispose(lastReminderSound());
        lastReminderSound() = e.audio->loadSound(engine::system::assetPath(*event.sound));
        e.audio->play(lastReminderSound(), {.channel = channels::reminderSound});
    }
    utilities::showAlert("Reminder", *event.alert, "OK");
}

void start(engine::Engine& engine, const engine::host::Settings& given) {
    settings = readSettings(given);
    // A new run starts from a fresh shared module and handler state.
    utilities::unload();
    networkCalls::unload();
    utilities::forgetMenu();
    lastReminderSound() = {};

    applyStatusBar(engine);
    engine.stage.background = {1, 1, 1, 1};
    engine.scenes.purgeOnSceneChange = true;
    notifications = engine.notifications.get();
    readDeviceProfile(engine);
    if (engine.audio) engine.audio->reserveChannels(channels::reserved);

    // The tables exist before the first screen, which loads `utilities`, which reads them.
    stores::createAll();

    scenes::registerAll(engine.scenes);
    consistency::registerChecks(engine);
    engine.scenes.gotoScene(platform == "simulator" ? "home" : "splash");

    if (engine.notifications) engine.notifications->setListener(onLocalNotification);
    engine.system.setBadge(0);
    if (engine.notifications)
        if (const auto& launch = engine.notifications->launchNotification())
            onLocalNotification(*launch);
}

}  // namespace app
