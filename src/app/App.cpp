#include "app/App.hpp"

#include "app/config.hpp"
#include "app/helpers/accessibility.hpp"
#include "app/helpers/consistency.hpp"
#include "app/helpers/networkCalls.hpp"
#include "app/helpers/passcode.hpp"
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

// The sound file a notification names, when it is one of the app's own reminder sounds; any
// other name (a path, "../", a file of the user's) plays the default sound instead, so a
// notification can never make the app open a file outside its own sounds, such as a pipe that
// would block the event thread.
std::string reminderSound(const std::string& name) {
    const auto& sounds = utilities::state().content.reminderSounds;
    for (const auto& s : sounds)
        if (s.file == name) return name;
    std::string fallback = sounds.empty() ? "" : sounds.front().file;
    engine::core::log("notifications: the sound \"" + name +
                      "\" is not one of the reminder sounds; playing " +
                      (fallback.empty() ? "none" : fallback) + " instead");
    return fallback;
}

// Reminders that fell due while the app was closed and that nothing showed then (the desktop has
// no system to show them) are told of in one alert at start-up rather than lost without a word.
void tellMissedReminders(engine::Engine& engine,
                         const std::vector<engine::system::PendingNotification>& missed) {
    constexpr size_t named = 5;
    std::vector<std::string> names;
    for (const auto& m : missed)
        if (m.content.alert) names.push_back(*m.content.alert);
    if (names.empty()) return;
    std::string message;
    for (size_t i = 0; i < names.size() && i < named; ++i) message += (i ? "\n" : "") + names[i];
    if (names.size() > named) message += "\nand " + std::to_string(names.size() - named) + " more";
    // While locked a reminder says only that it is there, unless the person allowed its text.
    if (passcode::isLocked()) message = passcode::reminderText(message);
    utilities::showAlert(engine, "Reminder", message, "OK");
}

}  // namespace

void onLocalNotification(engine::Engine& engine, const engine::system::NotificationEvent& event) {
    if (event.type != "local") return;
    auto& e = engine;
    e.system.setBadge(0);
    if (event.applicationState != "active" || !event.alert) return;
    if (event.sound && e.audio) {
        e.audio->stop(channels::reminderSound);
        if (lastReminderSound().isValid()) e.audio->dispose(lastReminderSound());
        lastReminderSound() = {};
        if (std::string file = reminderSound(*event.sound); !file.empty()) {
            lastReminderSound() = e.audio->loadSound(engine::system::assetPath(file));
            e.audio->play(lastReminderSound(), {.channel = channels::reminderSound});
        }
    }
    // The text the lock kept out of what the system showed is the app's to show once unlocked.
    std::string text = *event.alert;
    if (auto kept = event.custom.find("text"); kept != event.custom.end()) text = kept->second;
    if (passcode::isLocked()) text = passcode::reminderText(text);
    utilities::showAlert(engine, "Reminder", text, "OK");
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

    // The tables exist before `utilities` loads, which reads them, and before the first screen.
    stores::useDocuments(engine.system);
    stores::createAll();
    utilities::load(engine);
    // Before the first screen, whose motion it decides.
    accessibility::load(engine);

    // Where the platform could not keep a write the screen already confirmed (a browser's
    // storage that refused it), the person hears it as the screen itself would have said it.
    engine.system.documentsLost = [&engine] {
        const std::string& key = engine.scenes.currentKey();
        if (key == scenes::wellbeingKey.str())
            utilities::showAlert(engine, "Not Saved",
                                 "Your mood could not be saved. Please try again.", "OK");
        else if (key == scenes::calendarKey.str() || key == scenes::calendaripadKey.str())
            utilities::showAlert(engine, "Not Saved",
                                 "Your reminder could not be saved. Please try again.", "OK");
        else if (key == scenes::safetyPlanKey.str())
            utilities::showAlert(engine, "Not Saved",
                                 "Your safety plan could not be saved. Please try again.", "OK");
        else
            engine::core::log("stores: what was written could not be kept");
    };
    scenes::registerAll(engine.scenes);
    consistency::registerChecks(engine);
    // With a passcode set the app opens on the lock screen; the rest follows the unlocking.
    if (passcode::startUp(engine))
        passcode::lockNow(engine);
    else
        engine.scenes.gotoScene(
            (platform == "simulator" ? scenes::homeKey : scenes::splashKey).str());

    if (engine.notifications)
        engine.notifications->setListener(
            [&engine](const engine::system::NotificationEvent& event) {
                onLocalNotification(engine, event);
            });
    engine.system.setBadge(0);
    if (engine.notifications) {
        if (const auto& launch = engine.notifications->launchNotification())
            onLocalNotification(engine, *launch);
        tellMissedReminders(engine, engine.notifications->missedWhileClosed());
    }
}

}  // namespace app
