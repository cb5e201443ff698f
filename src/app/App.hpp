#pragma once
// Brivolen's start-up, handed to whichever host runs the app.
#include "engine/host/AppStart.hpp"

namespace engine::system {
struct NotificationEvent;
}

namespace app {

/// Registers the screens and runs start-up on the given platform.
void start(engine::Engine& engine, const engine::host::Settings& settings);

/// Answers an arriving local notification: resets the badge and, while the app is in front,
/// plays its sound on channel 10 and shows the "Reminder" alert with its text.
void onLocalNotification(engine::Engine& engine, const engine::system::NotificationEvent& event);

}  // namespace app
