/*
 * Answers the app's questions about screen, time and files from the device profile and local time,
 * and passes its requests on to callbacks the host sets. Date functions turn the C library's
 * fields (years from 1900, months and weekdays from 0) into the app's and back. Badge and status
 * bar are stored before their observers run, so an observer that reads them back sees the new
 * value.
 */
#include "engine/system/System.hpp"

#include <cmath>

#include "engine/core/Log.hpp"

namespace engine::system {

std::optional<DeviceProfile> presetProfile(const std::string& name) {
    struct Preset {
        const char* name;
        const char* model;
        const char* platformName;
        const char* hardware;
        int pixelWidth, pixelHeight;
        float insetTop, insetBottom;
    };
    static const Preset presets[] = {
        {"phone", "iPhone", "iPhone OS", "iPhone8,1", 750, 1334, 0, 0},
        {"notch", "iPhone", "iPhone OS", "iPhone10,3", 1125, 2436, 44, 34},
        {"tablet", "iPad", "iPhone OS", "iPad6,11", 1536, 2048, 20, 0},
        {"android", "Pixel 7", "Android", "panther", 1080, 2400, 0, 0},
    };
    for (const Preset& p : presets) {
        if (name != p.name) continue;
        // Fields the table lacks, such as the side insets and documentsDir, keep the defaults of
        // DeviceProfile.
        DeviceProfile d;
        d.model = p.model;
        d.platformName = p.platformName;
        d.hardware = p.hardware;
        d.pixelWidth = p.pixelWidth;
        d.pixelHeight = p.pixelHeight;
        d.insetTop = p.insetTop;
        d.insetBottom = p.insetBottom;
        return d;
    }
    return std::nullopt;
}

DisplayConfig displayConfig(int pixelWidth, int pixelHeight) {
    DisplayConfig c;
    c.pixelWidth = pixelWidth;
    c.pixelHeight = pixelHeight;
    double aspect = static_cast<double>(pixelHeight) / pixelWidth;
    // A small tolerance keeps exact results (480 / 1.5) from rounding up by float noise.
    auto up = [](double v) { return static_cast<float>(std::ceil(v - 1e-9)); };
    // The content is at least 320 x 480 and grows along the longer side: 750 x 1334 has aspect
    // 1.779, so the width stays 320 and the height is 569.2 rounded up to 570. The scale is then
    // the smaller of 2.344 and 2.340, which leaves about half a pixel of margin left and right.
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
    return {tm.tm_year + 1900, tm.tm_mon + 1,  tm.tm_mday,     tm.tm_hour,     tm.tm_min,
            tm.tm_sec,         tm.tm_wday + 1, tm.tm_yday + 1, tm.tm_isdst > 0};
}

std::time_t System::timeOf(const DateTime& f) {
    std::tm tm{};
    tm.tm_year = f.year - 1900;
    tm.tm_mon = f.month - 1;
    tm.tm_mday = f.day;
    tm.tm_hour = f.hour;
    tm.tm_min = f.min;
    tm.tm_sec = f.sec;
    // Negative lets mktime work out whether daylight saving applies. It also carries fields out of
    // range: month 13 becomes January of the next year.
    tm.tm_isdst = -1;
    return std::mktime(&tm);
}

int System::weekday(int year, int month, int day) {
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    // Noon keeps an hour's clock change from moving the result to a neighbouring day.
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
    // strftime returns 0 when the text and its terminator exceed the buffer, so the result is then
    // empty.
    size_t n = std::strftime(buf, sizeof buf, pattern.c_str(), &tm);
    return std::string(buf, n);
}

int System::random(int low, int high) {
    // The distribution requires low <= high.
    if (high < low) std::swap(low, high);
    std::uniform_int_distribution<int> dist(low, high);
    return dist(rng_);
}

bool System::offerFile(const std::string& path) {
    // Without a handler this succeeds, whereas openUrl fails.
    return fileOfferer ? fileOfferer(path) : true;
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
