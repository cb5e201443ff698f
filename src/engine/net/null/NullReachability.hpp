#pragma once
// Reachability with no network behind it, the headless host's: nothing is probed; a test or the
// driver says whether the network is up, and every watch hears it at once.
#include "engine/net/Reachability.hpp"

namespace engine::net::null {

/// Event thread.
class NullReachability final : public Reachability {
  public:
    bool canDetectChanges() const override { return canDetectChanges_; }
    /// What canDetectChanges() answers (true unless a test says otherwise).
    void setCanDetectChanges(bool can) { canDetectChanges_ = can; }
    /// Reports REACHABLE to every watch of every host, now.
    void setReachable(bool reachable);
    bool reachable() const { return reachable_; }

  private:
    bool canDetectChanges_ = true;
    bool reachable_ = true;
};

}  // namespace engine::net::null
