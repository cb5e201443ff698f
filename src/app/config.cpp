#include "app/config.hpp"

#include "engine/core/Log.hpp"

namespace app {

void applyStatusBar(engine::Engine& engine) {
    const std::string& hw = engine.system.device.hardware;
    bool notched =
        hw.find("iPhone10,3") != std::string::npos || hw.find("iPhone10,6") != std::string::npos;
    engine.system.setStatusBar(notched ? engine::system::StatusBar::darkTranslucent
                                       : engine::system::StatusBar::hidden);
}

void readDeviceProfile(engine::Engine& engine) {
    const auto& profile = engine.system.device;
    sceneTransSpeed = 350;
    appVersion = BRIVOLEN_VERSION;
    isTablet = false;

    device = profile.model;
    platform = profile.platformName;

    yTopSafe = profile.insetTop.value_or(0.0f);
    xLeftSafe = profile.insetLeft;
    yBotSafe = profile.insetBottom.value_or(0.0f);
    xRightSafe = profile.insetRight;

    // The bars keep the reported insets even where the tablet rule below zeroes them.
    headerHeight = 44;
    headerHeightSafe = 44 + yTopSafe;
    navBarHeight = 44;
    navBarHeightSafe = 44 + yBotSafe;
    contactFontSize = 14;

    platform = device.rfind("iP", 0) == 0 ? "iOS" : "Android";
    // Either spelling makes a tablet, the lower-case one too (which is not "iP" and so not iOS).
    if (device.rfind("iPad", 0) == 0 || device.rfind("ipad", 0) == 0) {
        isTablet = true;
        yTopSafe = 0;
        yBotSafe = 0;
    }
    if (profile.preview) platform = "simulator";

    bold = "HelveticaNeueLTStd-Bd.otf";
    roman = "HelveticaNeueLTStd-Roman.otf";
    thin = "HelveticaNeueLight.ttf";
    italic = "HelveticaNeueLightItalic.ttf";
    playSound = [](const std::string&) {};

    contentWidth = engine.stage.contentWidth;
    contentHeight = engine.stage.contentHeight;
}

}  // namespace app
