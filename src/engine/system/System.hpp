#pragma once
// What the device and the operating system tell the app: the device profile, the display
// configuration, the documents folder, the status bar and badge, open-URL, local date and time,
// and the app's random numbers.
#include <cstdint>
#include <ctime>
#include <functional>
#include <optional>
#include <random>
#include <string>

namespace engine::system {

struct Insets {
    float top = 0, left = 0, bottom = 0, right = 0;  ///< content units
};

/// What the host reports about the device.
struct DeviceProfile {
    std::string model = "iPhone";
    /// The operating system's name; `webPlatformName` when the app runs in a browser.
    std::string platformName = "iPhone OS";
    std::string hardware = "iPhone8,1";
    bool preview = false;  ///< running in the desktop preview environment
    int pixelWidth = 750, pixelHeight = 1334;
    std::optional<float> insetTop = 0.0f, insetBottom = 0.0f;  ///< may be missing
    float insetLeft = 0, insetRight = 0;
    std::string documentsDir;
};

/// The platform name of the web build: the app runs in a page of a browser.
inline constexpr const char* webPlatformName = "web";

/// The preset profiles of the hosts: "phone", "notch", "tablet", "android".
std::optional<DeviceProfile> presetProfile(const std::string& name);

/// The logical size and the letterbox placement for a pixel size.
struct DisplayConfig {
    float contentWidth = 320, contentHeight = 480;
    float scale = 1;                 ///< device pixels per content unit
    float offsetX = 0, offsetY = 0;  ///< letterbox margins in device pixels
    int pixelWidth = 320, pixelHeight = 480;
    int fps = 60;
};
DisplayConfig displayConfig(int pixelWidth, int pixelHeight);

/// Local date and time as fields; months 1..12, weekday 1 (Sunday) .. 7 (Saturday).
struct DateTime {
    int year = 1970, month = 1, day = 1, hour = 0, min = 0, sec = 0;
    int wday = 5, yday = 1;
    bool isdst = false;
};

enum class StatusBar { hidden, darkTranslucent, light, dark };

class System {
  public:
    DeviceProfile device;

    /// Seconds since the epoch now: the host's wall clock (virtual in the headless host).
    std::time_t time() const { return wallClock ? wallClock() : std::time(nullptr); }
    /// Local fields of `t` (now when absent), in the time zone of TZ.
    DateTime date(std::optional<std::time_t> t = std::nullopt) const;
    /// The epoch seconds of local fields; daylight saving is left to the C library.
    static std::time_t timeOf(const DateTime& fields);
    /// Weekday 1 (Sunday) .. 7 of a date.
    static int weekday(int year, int month, int day);
    /// strftime of local time `t` (now when absent), e.g. "%H:%M".
    std::string format(const std::string& pattern,
                       std::optional<std::time_t> t = std::nullopt) const;

    /// Uniform whole numbers in [low, high]; from the one generator the host seeds.
    int random(int low, int high);
    /// Uniform in [1, high].
    int random(int high) { return random(1, high); }
    void seed(uint32_t s) { rng_.seed(s); }

    /// Hands an address to the operating system; false when nothing can open it.
    bool openUrl(const std::string& url);
    /// Hands a file the app wrote in the documents folder to the person (a download in a
    /// browser); true where it is in their hands already (a desktop's or phone's own folder).
    /// False when it could not be handed over.
    bool offerFile(const std::string& path);
    /// Whether the app runs in a page of a browser.
    bool runsInBrowser() const { return device.platformName == webPlatformName; }
    void setBadge(int n);
    int badge() const { return badge_; }
    void setStatusBar(StatusBar s);
    StatusBar statusBar() const { return statusBar_; }
    /// The full path of a file in the documents folder.
    std::string documentsPath(const std::string& name) const;
    /// Said by the app after each committed write to the documents folder, so a host that must
    /// copy the folder to keep it (a browser's storage) does so; event thread.
    void documentsChanged() {
        if (documentsObserver) documentsObserver();
    }
    /// Said by the host when what was written could not be kept after all; event thread.
    void documentsNotKept() {
        if (documentsLost) documentsLost();
    }
    /// Said by the host when the app goes out of sight (its window hidden or minimised, its
    /// page hidden) and when it is seen again; event thread.
    void setAway(bool away) {
        if (away == away_) return;
        away_ = away;
        if (awayListener) awayListener(away);
    }
    bool isAway() const { return away_; }
    /// Set by the app: hears the app go out of sight and come back.
    std::function<void(bool away)> awayListener;
    /// Set by the app: what the person is told when written documents were not kept.
    std::function<void()> documentsLost;

    // Set by the host.
    /// Whether `openUrl` can show a folder of files ("file://DIR"): a desktop has a file
    /// manager, a phone does not.
    bool canShowFolders = false;
    std::function<std::time_t()> wallClock;
    std::function<bool(const std::string&)> urlOpener;
    /// What `offerFile` calls; unset, a file stays where it was written.
    std::function<bool(const std::string& path)> fileOfferer;
    std::function<void(int)> badgeObserver;
    std::function<void(StatusBar)> statusBarObserver;
    /// Hears `documentsChanged`; unset where the documents folder keeps what is written.
    std::function<void()> documentsObserver;

  private:
    std::mt19937 rng_{12345};
    int badge_ = 0;
    bool away_ = false;
    StatusBar statusBar_ = StatusBar::hidden;
};

}  // namespace engine::system
