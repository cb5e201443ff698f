#include "engine/net/Http.hpp"

#include <unordered_map>

#include "engine/net/HttpTransport.hpp"
#if defined(__EMSCRIPTEN__)
#include "engine/net/web/FetchTransport.hpp"
#else
#include "engine/net/CurlTransport.hpp"
#endif

namespace engine::net {

namespace detail {
// The event-thread side of the client: what is waiting for a completion. Completions and
// handles reach it through weak pointers, so they find nothing once the client is gone.
struct HttpShared {
    struct Pending {
        Http::Completion done;
        std::shared_ptr<bool> alive;
    };
    std::unordered_map<std::uint64_t, Pending> pending;
    HttpTransport* transport = nullptr;
};
}  // namespace detail

std::unique_ptr<HttpTransport> newHttpTransport() {
#if defined(__EMSCRIPTEN__)
    return std::make_unique<web::FetchTransport>();
#else
    return std::make_unique<CurlTransport>();
#endif
}

namespace {

// Runs a completion on the event thread, if its request is still wanted.
void complete(const std::weak_ptr<detail::HttpShared>& weak, std::uint64_t id,
              const Response& response) {
    auto shared = weak.lock();
    if (!shared) return;
    auto it = shared->pending.find(id);
    if (it == shared->pending.end()) return;
    // Taken out before the call, so the completion may issue, cancel or even destroy freely.
    Http::Completion done = std::move(it->second.done);
    *it->second.alive = false;
    shared->pending.erase(it);
    if (done) done(response);
}

}  // namespace

void Request::cancel() {
    auto shared = shared_.lock();
    if (!shared) return;
    auto it = shared->pending.find(id_);
    if (it == shared->pending.end()) return;
    *it->second.alive = false;
    shared->pending.erase(it);
    if (shared->transport) shared->transport->cancel(id_);
}

Http::Http(core::PostQueue& queue, HttpOptions options)
    : queue_(queue),
      options_(options),
      shared_(std::make_shared<detail::HttpShared>()),
      transport_(newHttpTransport()) {
    shared_->transport = transport_.get();
}

Http::~Http() {
    shared_->transport = nullptr;
    transport_.reset();
    for (auto& [id, pending] : shared_->pending) *pending.alive = false;
    shared_->pending.clear();
}

std::size_t Http::inFlight() const {
    return shared_->pending.size();
}

void Http::setRequestObserver(std::function<void(const std::string&)> observer) {
    observer_ = std::move(observer);
}

Request Http::get(const std::string& url, Completion done) {
    return get(url, options_.maxBodyBytes, std::move(done));
}

Request Http::get(const std::string& url, std::size_t maxBodyBytes, Completion done) {
    if (observer_) observer_(url);
    HttpOptions options = options_;
    options.maxBodyBytes = maxBodyBytes;

    auto alive = std::make_shared<bool>(true);
    std::weak_ptr<detail::HttpShared> weak = shared_;
    core::PostQueue* queue = &queue_;
    const std::uint64_t id =
        transport_->start(url, options, [weak, queue](std::uint64_t done, Response&& response) {
            queue->post(
                [weak, done, response = std::move(response)] { complete(weak, done, response); });
        });
    shared_->pending.emplace(id, detail::HttpShared::Pending{std::move(done), alive});
    return Request(alive, weak, id);
}

}  // namespace engine::net
