#pragma once
// Reachability in the web build: what the browser says of its connection (navigator.onLine),
// followed through the page's "online" and "offline" events. Every watched host hears the same
// answer; the reports are posted to the loop's queue, never made inside the browser's event.
#include "engine/core/Handle.hpp"
#include "engine/core/PostQueue.hpp"
#include "engine/net/Reachability.hpp"

namespace engine::net::web {

/// Event thread; QUEUE must outlive it. One at a time: a second replaces the first's listeners.
class WebReachability final : public Reachability {
  public:
    explicit WebReachability(core::PostQueue& queue);
    /// Takes the page's listeners away; reports still queued are dropped.
    ~WebReachability() override;
    WebReachability(const WebReachability&) = delete;
    WebReachability& operator=(const WebReachability&) = delete;

    bool canDetectChanges() const override { return true; }
    void refresh() override;

    /// The page's connection changed (called from its online and offline events).
    static void changed(bool online);

  private:
    void started(const std::string& host) override;
    /// Posts a report of ONLINE to every host watched when it runs.
    void post(bool online);

    core::PostQueue& queue_;
    core::Liveness liveness_;
};

}  // namespace engine::net::web
