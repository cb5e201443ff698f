#pragma once
// Whether a host can be reached, reported to listeners on the event thread. The watch list and
// its handles live here; a host backend only decides when and what to report.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Handle.hpp"

namespace engine::net {

namespace detail {
struct WatchList;
}

/// One watched host: valid until cancelled or until its Reachability ends.
class ReachabilityWatch : public core::Handle {
  public:
    ReachabilityWatch() = default;
    /// Stops the reports to this watch's listener; event thread.
    void cancel();

  private:
    friend class Reachability;
    ReachabilityWatch(std::shared_ptr<bool> alive, std::weak_ptr<detail::WatchList> list,
                      std::uint64_t id)
        : core::Handle(std::move(alive)), list_(std::move(list)), id_(id) {}
    std::weak_ptr<detail::WatchList> list_;
    std::uint64_t id_ = 0;
};

/// Event thread throughout.
class Reachability {
  public:
    using Listener = std::function<void(bool reachable)>;

    Reachability();
    virtual ~Reachability();
    Reachability(const Reachability&) = delete;
    Reachability& operator=(const Reachability&) = delete;

    /// Whether reports follow changes of the network by themselves; when false a watch only
    /// reports once at start and on refresh().
    virtual bool canDetectChanges() const = 0;
    /// Starts watching HOST (a host name, no scheme or port); LISTENER hears every report for
    /// it, never inside this call.
    ReachabilityWatch watch(const std::string& host, Listener listener);
    /// Asks for a fresh report of every watched host.
    virtual void refresh() {}

  protected:
    /// Hands a report to every listener of HOST; backends call it on the event thread.
    void report(const std::string& host, bool reachable);
    /// The distinct hosts being watched, in the order they were first watched.
    std::vector<std::string> watchedHosts() const;
    /// A watch of HOST has just started.
    virtual void started(const std::string& host) { (void)host; }

  private:
    std::shared_ptr<detail::WatchList> list_;
};

}  // namespace engine::net
