#include "engine/host/AppStart.hpp"

#include <cstdio>

namespace engine::host {

bool parseLocalTime(const std::string& text, std::time_t& out) {
    int y, mo, d, h, mi, s = 0;
    char tail = 0;
    int n = std::sscanf(text.c_str(), "%d-%d-%d %d:%d:%d%c", &y, &mo, &d, &h, &mi, &s, &tail);
    if (n < 5 || n > 6) return false;
    if (mo < 1 || mo > 12 || d < 1 || d > 31 || h < 0 || h > 23 || mi < 0 || mi > 59 || s < 0 ||
        s > 60)
        return false;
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
