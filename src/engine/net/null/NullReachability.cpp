#include "engine/net/null/NullReachability.hpp"

namespace engine::net::null {

void NullReachability::setReachable(bool reachable) {
    reachable_ = reachable;
    for (const auto& host : watchedHosts()) report(host, reachable);
}

}  // namespace engine::net::null
