#include "engine/system/desktop/DesktopNotifications.hpp"

#include <dlfcn.h>
#include <fcntl.h>
#include <libnotify/notify.h>
#include <unistd.h>

#include <cerrno>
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
#include "engine/system/NotificationSchedule.hpp"

namespace engine::system::desktop {

namespace {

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
    /// Returns once nothing handed in is left to write.
    void flush() {
        std::unique_lock lock(mutex_);
        written_.wait(lock, [this] { return !next_ && !writing_; });
    }

  private:
    void run() {
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return next_.has_value() || stop_; });
            if (!next_) return;  // stopping with nothing left to write
            std::string text = std::move(*next_);
            next_.reset();
            writing_ = true;
            lock.unlock();
            if (!replaceFile(file_, text))
                core::log("notifications: could not save the schedule: " +
                          std::string(std::strerror(errno)));
            lock.lock();
            writing_ = false;
            written_.notify_all();
        }
    }

    std::filesystem::path file_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable written_;
    std::optional<std::string> next_;
    bool writing_ = false;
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
    std::ifstream in(file_, std::ios::binary);
    if (!in) return {};
    std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    return system::parseSchedule(text);
}

void DesktopNotifications::save(const std::vector<system::PendingNotification>& schedule) {
    std::string text = system::formatSchedule(schedule);
    // Started on the first save, after load() has read the file.
    if (!writer_) writer_ = std::make_unique<Writer>(file_);
    writer_->write(std::move(text));
}

void DesktopNotifications::flush() {
    if (writer_) writer_->flush();
}

void DesktopNotifications::present(const system::NotificationEvent& event) {
    presenter_(event);
}

}  // namespace engine::system::desktop
