#include "engine/net/Reachability.hpp"

#include <algorithm>

namespace engine::net {

namespace detail {
struct WatchList {
    struct Entry {
        std::uint64_t id;
        std::string host;
        Reachability::Listener listener;
        std::shared_ptr<bool> alive;
    };
    std::vector<Entry> entries;
    std::uint64_t nextId = 1;

    void remove(std::uint64_t id) {
        auto it = std::find_if(entries.begin(), entries.end(),
                               [id](const Entry& e) { return e.id == id; });
        if (it == entries.end()) return;
        *it->alive = false;
        entries.erase(it);
    }
};
}  // namespace detail

void ReachabilityWatch::cancel() {
    if (auto list = list_.lock()) list->remove(id_);
}

Reachability::Reachability() : list_(std::make_shared<detail::WatchList>()) {}

Reachability::~Reachability() {
    for (auto& entry : list_->entries) *entry.alive = false;
}

ReachabilityWatch Reachability::watch(const std::string& host, Listener listener) {
    const std::uint64_t id = list_->nextId++;
    auto alive = std::make_shared<bool>(true);
    list_->entries.push_back({id, host, std::move(listener), alive});
    started(host);
    return ReachabilityWatch(alive, list_, id);
}

void Reachability::report(const std::string& host, bool reachable) {
    // A listener may cancel watches or start new ones: walk a list of ids taken before, and
    // look each one up again just before its call.
    std::vector<std::uint64_t> ids;
    for (const auto& entry : list_->entries)
        if (entry.host == host) ids.push_back(entry.id);
    auto list = list_;
    for (std::uint64_t id : ids) {
        auto it = std::find_if(list->entries.begin(), list->entries.end(),
                               [id](const auto& e) { return e.id == id; });
        if (it == list->entries.end()) continue;
        Listener listener = it->listener;
        if (listener) listener(reachable);
    }
}

std::vector<std::string> Reachability::watchedHosts() const {
    std::vector<std::string> hosts;
    for (const auto& entry : list_->entries)
        if (std::find(hosts.begin(), hosts.end(), entry.host) == hosts.end())
            hosts.push_back(entry.host);
    return hosts;
}

}  // namespace engine::net
