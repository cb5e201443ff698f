#include "engine/host/AppStart.hpp"

#include <cstdio>
#include <regex>

namespace engine::host {

bool parseLocalTime(const std::string& text, std::time_t& out) {
    // "YYYY-MM-DD HH:MM[:SS]" exactly: a four-digit year and a date that exists, so "2025-02-31"
    // is refused rather than read as 3 March, and no field can overflow.
    static const std::regex form(R"((\d{4})-(\d{1,2})-(\d{1,2}) (\d{1,2}):(\d{2})(?::(\d{2}))?)");
    std::smatch m;
    if (!std::regex_match(text, m, form)) return false;
    auto field = [&](int i) { return m[i].matched ? std::stoi(m[i].str()) : 0; };
    int y = field(1), mo = field(2), d = field(3), h = field(4), mi = field(5), s = field(6);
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
        int w = 0, h = 0;
        if (std::sscanf(value.c_str(), "%dx%d", &w, &h) != 2 || w <= 0 || h <= 0)
            return "--pixels takes WxH, e.g. 750x1334";
        device.pixelWidth = w;
        device.pixelHeight = h;
    } else if (option == "--insets") {
        float t, l, b, r;
        if (std::sscanf(value.c_str(), "%f,%f,%f,%f", &t, &l, &b, &r) != 4)
            return "--insets takes T,L,B,R, e.g. 44,0,34,0";
        device.insetTop = t;
        device.insetLeft = l;
        device.insetBottom = b;
        device.insetRight = r;
    } else {
        return "unknown option " + option;
    }
    return "";
}

}  // namespace engine::host
