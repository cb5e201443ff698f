#pragma once
// Whether the desktop asks apps to keep motion down: GNOME's "enable-animations" switch, read
// through GSettings. GIO is loaded on the first read; a desktop without it or without GNOME's
// interface schema simply asks for nothing. Event thread.

namespace engine::host::desktop {

/// True when the schema `schemaId` is installed and its boolean `key` is off (animations
/// turned off); false otherwise.
bool animationsTurnedOff(const char* schemaId = "org.gnome.desktop.interface",
                         const char* key = "enable-animations");

}  // namespace engine::host::desktop
