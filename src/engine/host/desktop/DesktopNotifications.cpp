#include "engine/host/desktop/DesktopNotifications.hpp"

#include <dlfcn.h>
#include <fcntl.h>
#include <libnotify/notify.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>

#include "engine/core/Library.hpp"
#include "engine/core/Log.hpp"

namespace engine::host::desktop {

namespace {

// One notification a line, fields split by tabs:
//   DUE_MS  BADGE  ALERT  SOUND  [KEY  VALUE]...
// DUE_MS is whole milliseconds since 1970; BADGE is "-" or a number; ALERT and SOUND are "-"
// when missing, else "=" and the text. Texts escape "\\", tab, line feed and carriage return,
// so any text the user typed fits on its line.
constexpr std::string_view kHeader = "brivolen notifications 1";

std::string escape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            default:
                out += c;
        }
    }
    return out;
}

std::optional<std::string> unescape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            out += text[i];
            continue;
        }
        if (++i == text.size()) return std::nullopt;
        switch (text[i]) {
            case '\\':
                out += '\\';
                break;
            case 't':
                out += '\t';
                break;
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            default:
                return std::nullopt;
        }
    }
    return out;
}

std::string optionalField(const std::optional<std::string>& text) {
    return text ? "=" + escape(*text) : "-";
}

// Outer nullopt: the field is malformed; inner nullopt: the text is missing.
std::optional<std::optional<std::string>> parseOptional(std::string_view field) {
    if (field == "-") return std::optional<std::string>();
    if (field.empty() || field[0] != '=') return std::nullopt;
    auto text = unescape(field.substr(1));
    if (!text) return std::nullopt;
    return std::optional<std::string>(std::move(*text));
}

template <typename Number>
std::optional<Number> parseNumber(std::string_view field) {
    Number value{};
    auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
    if (error != std::errc() || end != field.data() + field.size()) return std::nullopt;
    return value;
}

std::vector<std::string_view> splitTabs(std::string_view line) {
    std::vector<std::string_view> fields;
    for (;;) {
        const auto tab = line.find('\t');
        fields.push_back(line.substr(0, tab));
        if (tab == std::string_view::npos) return fields;
        line.remove_prefix(tab + 1);
    }
}

std::optional<system::PendingNotification> parseLine(std::string_view line) {
    const auto fields = splitTabs(line);
    if (fields.size() < 4 || fields.size() % 2 != 0) return std::nullopt;
    system::PendingNotification entry;
    auto due = parseNumber<long long>(fields[0]);
    auto alert = parseOptional(fields[2]);
    auto sound = parseOptional(fields[3]);
    if (!due || !alert || !sound) return std::nullopt;
    entry.dueMs = static_cast<double>(*due);
    if (fields[1] != "-") {
        auto badge = parseNumber<int>(fields[1]);
        if (!badge) return std::nullopt;
        entry.content.badge = *badge;
    }
    entry.content.alert = std::move(*alert);
    entry.content.sound = std::move(*sound);
    for (std::size_t i = 4; i < fields.size(); i += 2) {
        auto key = unescape(fields[i]);
        auto value = unescape(fields[i + 1]);
        if (!key || !value) return std::nullopt;
        entry.content.custom[*key] = std::move(*value);
    }
    return entry;
}

std::string formatLine(const system::PendingNotification& entry) {
    std::string line = std::to_string(std::llround(entry.dueMs));
    line += '\t';
    line += entry.content.badge ? std::to_string(*entry.content.badge) : "-";
    line += '\t' + optionalField(entry.content.alert);
    line += '\t' + optionalField(entry.content.sound);
    for (const auto& [key, value] : entry.content.custom) {
        line += '\t' + escape(key);
        line += '\t' + escape(value);
    }
    return line;
}

class FileDescriptor {
  public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }
    /// Closes now, so a failing close (a late write error) is seen.
    bool close() {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }

  private:
    int fd_;
};

bool writeAll(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t written = ::write(fd, data.data(), data.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

// Writes the whole text beside PATH, flushes it to the disk and renames it over PATH, then
// flushes the folder so the rename itself survives a power cut.
bool replaceFile(const std::filesystem::path& path, std::string_view text) {
    const std::filesystem::path temporary = path.string() + ".tmp";
    {
        FileDescriptor fd(
            ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
        if (fd.get() < 0) return false;
        if (!writeAll(fd.get(), text) || ::fsync(fd.get()) != 0 || !fd.close()) {
            ::unlink(temporary.c_str());
            return false;
        }
    }
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    FileDescriptor folder(::open(path.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() >= 0) ::fsync(folder.get());
    return true;
}

// libnotify, loaded the first time a notification is shown outside the app: it and the
// desktop libraries it brings are not mapped at start, nor ever in a run that shows none.
struct Libnotify {
    gboolean (*init)(const char*);
    gboolean (*serverInfo)(char**, char**, char**, char**);
    NotifyNotification* (*create)(const char*, const char*, const char*);
    gboolean (*show)(NotifyNotification*, GError**);
    void (*gFree)(gpointer);
    void (*errorFree)(GError*);
    void (*unref)(gpointer);
};

using engine::core::findSymbol;

// libnotify needs a notification service on the session bus; without one (or without
// libnotify) the app goes on with in-app delivery only and says so once in the log.
const Libnotify* libnotify() {
    static Libnotify loaded;
    static const Libnotify* result = []() -> const Libnotify* {
        void* library = dlopen("libnotify.so.4", RTLD_NOW | RTLD_LOCAL);
        Libnotify& n = loaded;
        // The GLib functions come from the libraries libnotify itself loads.
        if (!library || !findSymbol(library, "notify_init", n.init) ||
            !findSymbol(library, "notify_get_server_info", n.serverInfo) ||
            !findSymbol(library, "notify_notification_new", n.create) ||
            !findSymbol(library, "notify_notification_show", n.show) ||
            !findSymbol(library, "g_free", n.gFree) ||
            !findSymbol(library, "g_error_free", n.errorFree) ||
            !findSymbol(library, "g_object_unref", n.unref)) {
            core::log("desktop notifications unavailable: libnotify could not be loaded");
            return nullptr;
        }
        if (!n.init("Brivolen")) {
            core::log("desktop notifications unavailable: libnotify did not start");
            return nullptr;
        }
        char* name = nullptr;
        char* vendor = nullptr;
        char* version = nullptr;
        char* specVersion = nullptr;
        if (!n.serverInfo(&name, &vendor, &version, &specVersion)) {
            core::log("desktop notifications unavailable: no notification service");
            return nullptr;
        }
        n.gFree(name);
        n.gFree(vendor);
        n.gFree(version);
        n.gFree(specVersion);
        return &loaded;
    }();
    return result;
}

void showWithLibnotify(const system::NotificationEvent& event) {
    if (!event.alert) return;
    const Libnotify* n = libnotify();
    if (!n) return;
    NotifyNotification* notification = n->create("Brivolen", event.alert->c_str(), nullptr);
    GError* error = nullptr;
    if (!n->show(notification, &error)) {
        static bool logged = false;
        if (!logged) {
            core::log(std::string("desktop notification not shown: ") +
                      (error ? error->message : "unknown error"));
            logged = true;
        }
    }
    if (error) n->errorFree(error);
    n->unref(notification);
}

}  // namespace

// Writes the newest schedule it was handed; a newer one replaces one not yet written, since
// only the last state matters.
class DesktopNotifications::Writer {
  public:
    explicit Writer(std::filesystem::path file)
        : file_(std::move(file)), thread_([this] { run(); }) {}
    ~Writer() {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        wake_.notify_one();
        thread_.join();
    }
    void write(std::string text) {
        {
            std::lock_guard lock(mutex_);
            next_ = std::move(text);
        }
        wake_.notify_one();
    }

  private:
    void run() {
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return next_.has_value() || stop_; });
            if (!next_) return;  // stopping with nothing left to write
            std::string text = std::move(*next_);
            next_.reset();
            lock.unlock();
            if (!replaceFile(file_, text))
                core::log("notifications: could not save the schedule: " +
                          std::string(std::strerror(errno)));
            lock.lock();
        }
    }

    std::filesystem::path file_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::optional<std::string> next_;
    bool stop_ = false;
    std::thread thread_;
};

double WallClock::nowMs() const {
    return std::chrono::duration<double, std::milli>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

DesktopNotifications::DesktopNotifications(std::filesystem::path documents, Presenter presenter)
    : file_(std::move(documents) / fileName), presenter_(std::move(presenter)) {
    if (!presenter_) presenter_ = showWithLibnotify;
}

DesktopNotifications::~DesktopNotifications() = default;

std::vector<system::PendingNotification> DesktopNotifications::load() {
    std::vector<system::PendingNotification> schedule;
    std::ifstream in(file_, std::ios::binary);
    if (!in) return schedule;
    // Read whole and split here: a file of any length is one read, and a file whose lines end in
    // CR LF (copied through another system) reads like one whose lines end in LF. A CR inside a
    // text is always written escaped, so a raw one can only be a line ending.
    std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::string_view rest(text);
    auto nextLine = [&rest](std::string_view& line) {
        if (rest.empty()) return false;
        size_t nl = rest.find('\n');
        line = rest.substr(0, nl);
        rest.remove_prefix(nl == std::string_view::npos ? rest.size() : nl + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        return true;
    };
    std::string_view line;
    if (!nextLine(line) || line != kHeader) {
        core::log("notifications: schedule file not understood, starting empty");
        return schedule;
    }
    std::size_t skipped = 0;
    while (nextLine(line)) {
        if (line.empty()) continue;
        if (auto entry = parseLine(line)) {
            schedule.push_back(std::move(*entry));
        } else {
            ++skipped;
        }
    }
    if (skipped > 0)
        core::log("notifications: skipped " + std::to_string(skipped) + " unreadable entries");
    return schedule;
}

void DesktopNotifications::save(const std::vector<system::PendingNotification>& schedule) {
    std::string text(kHeader);
    text += '\n';
    for (const auto& entry : schedule) text += formatLine(entry) + '\n';
    // Started on the first save, after load() has read the file.
    if (!writer_) writer_ = std::make_unique<Writer>(file_);
    writer_->write(std::move(text));
}

void DesktopNotifications::present(const system::NotificationEvent& event) {
    presenter_(event);
}

}  // namespace engine::host::desktop
