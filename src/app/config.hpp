#pragma once
// The device profile every screen reads. Start-up fills it once per run; screens only read it.
// The addresses live in settings.hpp.
#include <functional>
#include <map>
#include <string>

#include "app/settings.hpp"
#include "engine/Engine.hpp"
#include "engine/system/Notifications.hpp"

namespace app {

/// Duration of every screen transition, ms.
inline int sceneTransSpeed = 350;
/// The app's version, the build's project version.
inline std::string appVersion = BRIVOLEN_VERSION;
/// True only on devices whose model name begins "iPad" or "ipad".
inline bool isTablet = false;
/// A screen's layout for this device: the tablet's or the phone's. Screens keep their sizes in
/// one struct per device profile and choose it here, once, rather than size by size.
template <class Layout>
const Layout& forDevice(const Layout& phone, const Layout& tablet) {
    return isTablet ? tablet : phone;  // the one choice of a layout by device
}
/// The device model name as the platform reports it.
inline std::string device;
/// "iOS", "Android" or "simulator" (the desktop preview environment).
inline std::string platform;
/// Safe-area insets in content units; on tablets top and bottom are 0.
inline float yTopSafe = 0, xLeftSafe = 0, yBotSafe = 0, xRightSafe = 0;
/// Bar heights; the "Safe" ones include the insets as the platform reported them.
inline float headerHeight = 44, headerHeightSafe = 44, navBarHeight = 44, navBarHeightSafe = 44;
/// Font size of the native text fields of the trust's forms.
inline float contactFontSize = 14;
/// The four font files every text uses.
inline std::string bold = "HelveticaNeueLTStd-Bd.otf";
inline std::string roman = "HelveticaNeueLTStd-Roman.otf";
inline std::string thin = "HelveticaNeueLight.ttf";
inline std::string italic = "HelveticaNeueLightItalic.ttf";
/// The game's sound hook ("select", "bite"); does nothing.
inline std::function<void(const std::string&)> playSound = [](const std::string&) {};

/// The platform's local-notification service (the engine's), for scheduling reminders.
inline engine::system::Notifications* notifications = nullptr;

/// The audio channels the app plays on by number. Channels 1 to `reserved` stay out of the
/// mixer's automatic choice, so a sound played without a channel never lands on one of them.
namespace channels {
/// The relaxation tracks.
inline constexpr int music = 2;
/// The reminder editor's sound preview.
inline constexpr int reminderPreview = 3;
/// A reminder's sound when it arrives while the app is open: only reminder sounds play here,
/// so stopping it never cuts the music.
inline constexpr int reminderSound = 10;
inline constexpr int reserved = 3;
}  // namespace channels

/// The logical content size of the display (320 wide on phones).
inline float contentWidth = 320, contentHeight = 480;

/// Fills the device profile from the platform: model, platform name, insets, bar heights,
/// the platform and tablet rules, fonts and the content size.
void readDeviceProfile(engine::Engine& engine);

/// The status bar rule: shown dark and translucent only on the two notched hardware ids.
void applyStatusBar(engine::Engine& engine);

}  // namespace app
