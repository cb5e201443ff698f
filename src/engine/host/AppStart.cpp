#include "engine/host/AppStart.hpp"

#include <cstdio>
#include <string>

namespace engine::host {

namespace {

// Reads `min` to `max` ASCII digits at `at` as a number; false when fewer are there.
bool digits(const std::string& text, size_t& at, size_t min, size_t max, int& out) {
    size_t n = 0;
    out = 0;
    while (n < max && at < text.size() && text[at] >= '0' && text[at] <= '9') {
        out = out * 10 + (text[at] - '0');
        ++at;
        ++n;
    }
    return n >= min;
}

bool literal(const std::string& text, size_t& at, char c) {
    if (at >= text.size() || text[at] != c) return false;
    ++at;
    return true;
}

}  // namespace

bool parseLocalTime(const std::string& text, std::time_t& out) {
    // "YYYY-MM-DD HH:MM[:SS]" exactly: a four-digit year and a date that exists, so "2025-02-31"
    // is refused rather than read as 3 March, and no field can overflow. Read by hand: a
    // regular expression cost more to build than the rest of the options together.
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    size_t at = 0;
    if (!digits(text, at, 4, 4, y) || !literal(text, at, '-') || !digits(text, at, 1, 2, mo) ||
        !literal(text, at, '-') || !digits(text, at, 1, 2, d) || !literal(text, at, ' ') ||
        !digits(text, at, 1, 2, h) || !literal(text, at, ':') || !digits(text, at, 2, 2, mi))
        return false;
    if (at < text.size() && (!literal(text, at, ':') || !digits(text, at, 2, 2, s))) return false;
    if (at != text.size()) return false;
    static const int monthDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    if (y < 1 || mo < 1 || mo > 12 || d < 1 || h > 23 || mi > 59 || s > 59) return false;
    if (d > monthDays[mo - 1] + (mo == 2 && leap ? 1 : 0)) return false;
    system::DateTime f;
    f.year = y;
    f.month = mo;
    f.day = d;
    f.hour = h;
    f.min = mi;
    f.sec = s;
    out = system::System::timeOf(f);
    return out != static_cast<std::time_t>(-1);
}

std::string applyProfileOption(const std::string& option, const std::string& value,
                               system::DeviceProfile& device) {
    if (option == "--device") {
        auto p = system::presetProfile(value);
        if (!p) return "unknown device \"" + value + "\" (phone, notch, tablet, android)";
        p->documentsDir = device.documentsDir;
        p->preview = device.preview;
        device = *p;
    } else if (option == "--model") {
        device.model = value;
    } else if (option == "--hardware") {
        device.hardware = value;
    } else if (option == "--pixels") {
        // Whole numbers within what a screen has, so that no size the app works out from them
        // (the game's grid, a screenshot's buffer) can overflow.
        int w = 0, h = 0;
        size_t at = 0;
        if (!digits(value, at, 1, 5, w) || !literal(value, at, 'x') ||
            !digits(value, at, 1, 5, h) || at != value.size() || w < minPixels || h < minPixels ||
            w > maxPixels || h > maxPixels)
            return "--pixels takes WxH from " + std::to_string(minPixels) + " to " +
                   std::to_string(maxPixels) + ", e.g. 750x1334";
        device.pixelWidth = w;
        device.pixelHeight = h;
    } else if (option == "--insets") {
        int parts[4] = {};
        size_t at = 0;
        bool ok = true;
        for (int k = 0; k < 4 && ok; ++k)
            ok = (k == 0 || literal(value, at, ',')) && digits(value, at, 1, 3, parts[k]) &&
                 parts[k] <= maxInset;
        if (!ok || at != value.size())
            return "--insets takes T,L,B,R, whole numbers up to " + std::to_string(maxInset) +
                   ", e.g. 44,0,34,0";
        device.insetTop = static_cast<float>(parts[0]);
        device.insetLeft = static_cast<float>(parts[1]);
        device.insetBottom = static_cast<float>(parts[2]);
        device.insetRight = static_cast<float>(parts[3]);
    } else {
        return "unknown option " + option;
    }
    return "";
}

}  // namespace engine::host
