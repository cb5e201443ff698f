#include "engine/host/headless/HeadlessReachability.hpp"

namespace engine::host::headless {

void HeadlessReachability::setReachable(bool reachable) {
    reachable_ = reachable;
    for (const auto& host : watchedHosts()) report(host, reachable);
}

}  // namespace engine::host::headless
