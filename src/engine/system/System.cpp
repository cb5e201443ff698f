#include "engine/system/System.hpp"

#include <cmath>

#include "engine/core/Log.hpp"

namespace engine::system {

std::optional<DeviceProfile> presetProfile(const std::string& name) {
    DeviceProfile p;
    if (name == "phone") {
        p.model = "iPhone";
        p.platformName = "iPhone OS";
        p.hardware = "iPhone8,1";
        p.pixelWidth = 750;
        p.pixelHeight = 1334;
    } else if (name == "notch") {
        p.model = "iPhone";
        p.platformName = "iPhone OS";
        p.hardware = "iPhone10,3";
        p.pixelWidth = 1125;
        p.pixelHeight = 2436;
        p.insetTop = 44;
        p.insetBottom = 34;
    } else if (name == "tablet") {
        p.model = "iPad";
        p.platformName = "iPhone OS";
        p.hardware = "iPad6,11";
        p.pixelWidth = 1536;
        p.pixelHeight = 2048;
        p.insetTop = 20;
        p.insetBottom = 0;
    } else if (name == "android") {
        p.model = "Pixel 7";
        p.platformName = "Android";
        p.hardware = "panther";
        p.pixelWidth = 1080;
        p.pixelHeight = 2400;
    } else {
        return std::nullopt;
    }
    return p;
}

DisplayConfig displayConfig(int pixelWidth, int pixelHeight) {
    DisplayConfig c;
    c.pixelWidth = pixelWidth;
    c.pixelHeight = pixelHeight;
    double aspect = static_cast<double>(pixelHeight) / pixelWidth;
    // A small tolerance keeps exact results (480 / 1.5) from rounding up by float noise.
    auto up = [](double v) { return static_cast<float>(std::ceil(v - 1e-9)); };
    c.contentWidth = aspect > 1.5 ? 320.0f : up(480.0 / aspect);
    c.contentHeight = aspect < 1.5 ? 480.0f : up(320.0 * aspect);
    c.scale = std::min(pixelWidth / c.contentWidth, pixelHeight / c.contentHeight);
    c.offsetX = (pixelWidth - c.contentWidth * c.scale) / 2;
    c.offsetY = (pixelHeight - c.contentHeight * c.scale) / 2;
    return c;
}

DateTime System::date(std::optional<std::time_t> t) const {
    std::time_t when = t ? *t : time();
    std::tm tm{};
    localtime_r(&when, &tm);
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec,
            tm.tm_wday + 1, tm.tm_yday + 1, tm.tm_isdst > 0};
}

std::time_t System::timeOf(const DateTime& f) {
    std::tm tm{};
    tm.tm_year = f.year - 1900;
    tm.tm_mon = f.month - 1;
    tm.tm_mday = f.day;
    tm.tm_hour = f.hour;
    tm.tm_min = f.min;
    tm.tm_sec = f.sec;
    tm.tm_isdst = -1;
    return std::mktime(&tm);
}

int System::weekday(int year, int month, int day) {
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = 12;
    tm.tm_isdst = -1;
    std::mktime(&tm);
    return tm.tm_wday + 1;
}

std::string System::format(const std::string& pattern, std::optional<std::time_t> t) const {
    std::time_t when = t ? *t : time();
    std::tm tm{};
    localtime_r(&when, &tm);
    char buf[256];
    size_t n = std::strftime(buf, sizeof buf, pattern.c_str(), &tm);
    return std::string(buf, n);
}

int System::random(int low, int high) {
    if (high < low) std::swap(low, high);
    std::uniform_int_distribution<int> dist(low, high);
    return dist(rng_);
}

bool System::openUrl(const std::string& url) {
    if (!urlOpener) {
        core::log("system: nothing can open " + url);
        return false;
    }
    return urlOpener(url);
}

void System::setBadge(int n) {
    badge_ = n;
    if (badgeObserver) badgeObserver(n);
}

void System::setStatusBar(StatusBar s) {
    statusBar_ = s;
    if (statusBarObserver) statusBarObserver(s);
}

std::string System::documentsPath(const std::string& name) const {
    return device.documentsDir.empty() ? name : device.documentsDir + "/" + name;
}

}  // namespace engine::system
