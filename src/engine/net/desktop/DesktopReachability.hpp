#pragma once
// Reachability in the desktop host. A desktop has no report of network changes to listen to,
// so canDetectChanges() is false; each watched host is probed with a TCP connection on the
// network thread when its watch starts and on refresh(), and the answer is posted to the loop.
#include <memory>

#include "engine/core/Handle.hpp"
#include "engine/core/PostQueue.hpp"
#include "engine/net/Reachability.hpp"

namespace engine::net {
class CurlWorker;
}

namespace engine::net::desktop {

struct ReachabilityOptions {
    long port = 443;
    long timeoutMs = 5'000;
};

/// Event thread; QUEUE must outlive it.
class DesktopReachability final : public Reachability {
  public:
    explicit DesktopReachability(core::PostQueue& queue, ReachabilityOptions options = {});
    /// Joins the probe thread; probes still running never report.
    ~DesktopReachability() override;

    bool canDetectChanges() const override { return false; }
    void refresh() override;

  private:
    void started(const std::string& host) override;
    void probe(const std::string& host);

    core::PostQueue& queue_;
    ReachabilityOptions options_;
    core::Liveness liveness_;
    std::unique_ptr<CurlWorker> worker_;
};

}  // namespace engine::net::desktop
