#include "engine/system/Notifications.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace engine::system {

namespace {

// A virtual clock that adds up frames of 1000/60 ms lands a hair before a whole second; a
// notification due at 90 s must still arrive on the frame that shows 90 s.
constexpr double kDueSlackMs = 0.001;

}  // namespace

Notifications::Notifications(const core::Clock& clock, NotificationBackend& backend)
    : clock_(clock), backend_(backend) {
    const double now = clock_.nowMs();
    for (auto& loaded : backend_.load()) {
        if (std::isnan(loaded.dueMs) || loaded.dueMs <= now + kDueSlackMs) {
            dirty_ = true;
            if (!std::isnan(loaded.dueMs)) missed_.push_back(std::move(loaded));
            continue;
        }
        loaded.id = nextId_++;
        entries_.push_back({std::move(loaded), std::make_shared<bool>(true)});
    }
    // Sorted once, whatever order the file was in: inserting a long schedule one entry at a time
    // costs the square of its length. Ties keep the order they were read in.
    std::stable_sort(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) {
        return a.pending.dueMs < b.pending.dueMs;
    });
    std::stable_sort(missed_.begin(), missed_.end(),
                     [](const PendingNotification& a, const PendingNotification& b) {
                         return a.dueMs < b.dueMs;
                     });
}

Notifications::~Notifications() {
    if (dirty_) save();
    for (auto& entry : entries_) *entry.alive = false;
}

void Notifications::insert(Entry entry) {
    auto at = std::upper_bound(entries_.begin(), entries_.end(), entry.pending.dueMs,
                               [](double due, const Entry& e) { return due < e.pending.dueMs; });
    entries_.insert(at, std::move(entry));
}

ScheduledNotification Notifications::schedule(double seconds, NotificationContent content) {
    if (std::isnan(seconds)) seconds = 0;  // keeps the schedule's order well defined
    if (scheduledObserver_) scheduledObserver_(seconds, content);
    backend_.scheduling();
    const std::uint64_t id = nextId_++;
    auto alive = std::make_shared<bool>(true);
    insert({{id, clock_.nowMs() + seconds * 1000.0, std::move(content)}, alive});
    dirty_ = true;
    return ScheduledNotification(alive, id);
}

void Notifications::cancelAll() {
    if (cancelAllObserver_) cancelAllObserver_();
    for (auto& entry : entries_) *entry.alive = false;
    if (!entries_.empty()) dirty_ = true;
    entries_.clear();
}

std::vector<PendingNotification> Notifications::pending() const {
    std::vector<PendingNotification> out;
    out.reserve(entries_.size());
    for (const auto& entry : entries_) out.push_back(entry.pending);
    return out;
}

void Notifications::setListener(Listener listener) {
    listener_ = std::move(listener);
}

void Notifications::update() {
    const double now = clock_.nowMs();
    const std::uint64_t scheduledBefore = nextId_;
    // One at a time from the front: the listener may cancel all or schedule more.
    for (;;) {
        auto due = std::find_if(entries_.begin(), entries_.end(),
                                [&](const Entry& e) { return e.pending.id < scheduledBefore; });
        if (due == entries_.end() || due->pending.dueMs > now + kDueSlackMs) break;
        Entry entry = std::move(*due);
        entries_.erase(due);
        *entry.alive = false;
        dirty_ = true;

        NotificationEvent event;
        event.applicationState = active_ ? "active" : "inactive";
        event.alert = std::move(entry.pending.content.alert);
        event.badge = entry.pending.content.badge;
        event.sound = std::move(entry.pending.content.sound);
        event.custom = std::move(entry.pending.content.custom);
        if (!active_ || backend_.presentsInFront()) backend_.present(event);
        deliver(event);
    }
    if (dirty_) save();
}

double Notifications::nextDueMs() const {
    if (dirty_) return clock_.nowMs();
    if (entries_.empty()) return std::numeric_limits<double>::infinity();
    return entries_.front().pending.dueMs;
}

void Notifications::deliver(const NotificationEvent& event) {
    // A copy, so a listener that replaces itself is not destroyed while it runs.
    Listener listener = listener_;
    if (listener) listener(event);
}

void Notifications::flush() {
    if (dirty_) save();
    backend_.flush();
}

void Notifications::save() {
    dirty_ = false;
    backend_.save(pending());
}

}  // namespace engine::system
