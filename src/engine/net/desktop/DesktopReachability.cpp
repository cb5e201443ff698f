#include "engine/net/desktop/DesktopReachability.hpp"

#include <algorithm>
#include <cctype>

#include "engine/core/Log.hpp"
#include "engine/net/CurlWorker.hpp"

namespace engine::net::desktop {

namespace {

// The host comes from the settings and is put into an address: only a plain host name or
// IPv4 address may go there, so it can never add a path, a user or another port.
bool isPlainHostName(const std::string& host) {
    return !host.empty() && std::all_of(host.begin(), host.end(), [](unsigned char c) {
        return std::isalnum(c) || c == '.' || c == '-';
    });
}

}  // namespace

DesktopReachability::DesktopReachability(core::PostQueue& queue, ReachabilityOptions options)
    : queue_(queue), options_(options), worker_(std::make_unique<CurlWorker>()) {}

DesktopReachability::~DesktopReachability() {
    worker_.reset();
    liveness_.kill();
}

void DesktopReachability::started(const std::string& host) {
    probe(host);
}

void DesktopReachability::refresh() {
    for (const auto& host : watchedHosts()) probe(host);
}

void DesktopReachability::probe(const std::string& host) {
    std::weak_ptr<bool> alive = liveness_.watch();
    core::PostQueue* queue = &queue_;
    auto deliver = [this, alive, host](bool reachable) {
        auto a = alive.lock();
        if (a && *a) report(host, reachable);
    };

    net::CurlEasy easy;
    if (!isPlainHostName(host) || !easy.get()) {
        core::log("reachability: cannot probe host \"" + host + "\"");
        queue->post([deliver] { deliver(false); });
        return;
    }
    const std::string url = "http://" + host + ":" + std::to_string(options_.port) + "/";
    CURL* e = easy.get();
    // Connect only: a TCP connection to the host is what "reachable" means here; nothing is
    // sent over it.
    curl_easy_setopt(e, CURLOPT_URL, url.c_str());
    curl_easy_setopt(e, CURLOPT_CONNECT_ONLY, 1L);
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, options_.timeoutMs);
    curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, options_.timeoutMs);
    worker_->add(std::move(easy), 0, [queue, deliver](std::uint64_t, net::CurlResult&& result) {
        const bool reachable = result.code == CURLE_OK;
        queue->post([deliver, reachable] { deliver(reachable); });
    });
}

}  // namespace engine::net::desktop
