#include "engine/host/web/Page.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "engine/net/PercentEncoding.hpp"

namespace engine::host::web {

namespace {

std::string decodeValue(std::string_view text) {
    std::string spaced(text);
    std::replace(spaced.begin(), spaced.end(), '+', ' ');
    return net::percentDecode(spaced);
}

}  // namespace

PageOptions readPageOptions(std::string_view query) {
    PageOptions o;
    if (!query.empty() && query.front() == '?') query.remove_prefix(1);
    while (!query.empty()) {
        size_t amp = query.find('&');
        std::string_view pair = query.substr(0, amp);
        query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
        if (pair.empty()) continue;
        size_t eq = pair.find('=');
        std::string key = decodeValue(pair.substr(0, eq));
        std::string value = eq == std::string_view::npos ? "" : decodeValue(pair.substr(eq + 1));
        if (key == "now") {
            std::time_t t;
            if (parseLocalTime(value, t))
                o.now = t;
            else
                o.errors.push_back("now takes \"YYYY-MM-DD HH:MM[:SS]\", got \"" + value + "\"");
        } else if (key == "clock") {
            if (value == "virtual" || value == "real")
                o.virtualClock = value == "virtual";
            else
                o.errors.push_back("clock takes virtual or real, got \"" + value + "\"");
        } else if (key == "seed") {
            std::uint32_t n = 0;
            auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
            if (!value.empty() && ec == std::errc() && end == value.data() + value.size())
                o.seed = n;
            else
                o.errors.push_back("seed takes a whole number from 0 to 4294967295, got \"" +
                                   value + "\"");
        } else if (key == "set") {
            size_t at = value.find('=');
            if (at == std::string::npos || at == 0)
                o.errors.push_back("set takes KEY=VALUE, got \"" + value + "\"");
            else
                o.settings[value.substr(0, at)] = value.substr(at + 1);
        } else if (key == "device") {
            if (system::presetProfile(value))
                o.device = value;
            else
                o.errors.push_back("unknown device \"" + value +
                                   "\" (phone, notch, tablet, android)");
        }
        // Anything else belongs to the page (a cache-busting version, a campaign tag).
    }
    return o;
}

system::DeviceProfile profileFromViewport(const Viewport& view) {
    float ratio = view.pixelRatio > 0 ? view.pixelRatio : 1;
    float w = std::max(view.width, 1.0f), h = std::max(view.height, 1.0f);
    bool tablet = std::min(w, h) >= tabletSide;
    bool notch = !tablet && view.insetTop > 20;
    auto device = *system::presetProfile(tablet ? "tablet" : notch ? "notch" : "phone");
    device.platformName = system::webPlatformName;
    device.pixelWidth = std::max(1, static_cast<int>(std::lround(w * ratio)));
    device.pixelHeight = std::max(1, static_cast<int>(std::lround(h * ratio)));
    // The insets in content units: CSS pixels times the content units one CSS pixel spans.
    auto config = system::displayConfig(device.pixelWidth, device.pixelHeight);
    float perCss = ratio / config.scale;
    device.insetTop = view.insetTop * perCss;
    device.insetLeft = view.insetLeft * perCss;
    device.insetBottom = view.insetBottom * perCss;
    device.insetRight = view.insetRight * perCss;
    return device;
}

bool PointerFilter::finger(Phase phase, std::int64_t finger, double nowMs) {
    lastFingerMs_ = nowMs;
    switch (phase) {
        case Phase::down:
            if (fingerDown_ || mouseDown_) return false;
            fingerDown_ = true;
            finger_ = finger;
            return true;
        case Phase::move:
            return fingerDown_ && finger == finger_;
        case Phase::up:
            if (!fingerDown_ || finger != finger_) return false;
            fingerDown_ = false;
            return true;
    }
    return false;
}

bool PointerFilter::mouse(Phase phase, bool synthesised, double nowMs) {
    if (synthesised) return false;
    switch (phase) {
        case Phase::down:
            if (fingerDown_ || mouseDown_ || nowMs - lastFingerMs_ < echoMs) return false;
            mouseDown_ = true;
            return true;
        case Phase::move:
            return mouseDown_;
        case Phase::up:
            if (!mouseDown_) return false;
            mouseDown_ = false;
            return true;
    }
    return false;
}

}  // namespace engine::host::web
