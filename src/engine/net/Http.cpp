#include "engine/net/Http.hpp"

#include <unordered_map>

#include "engine/net/CurlWorker.hpp"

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
    CurlWorker* worker = nullptr;
};
}  // namespace detail

namespace {

Response toResponse(CurlResult&& result) {
    Response response;
    response.isError = result.code != CURLE_OK;
    response.status = result.status;
    response.body = std::move(result.body);
    response.errorMessage = std::move(result.errorMessage);
    return response;
}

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
    if (shared->worker) shared->worker->cancel(id_);
}

Http::Http(core::PostQueue& queue, HttpOptions options)
    : queue_(queue),
      options_(options),
      shared_(std::make_shared<detail::HttpShared>()),
      worker_(std::make_unique<CurlWorker>()) {
    shared_->worker = worker_.get();
}

Http::~Http() {
    shared_->worker = nullptr;
    worker_.reset();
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
    if (observer_) observer_(url);

    CurlEasy easy;
    CURL* e = easy.get();
    bool configured = e != nullptr;
    auto set = [&](CURLoption option, auto value) {
        if (configured && curl_easy_setopt(e, option, value) != CURLE_OK) configured = false;
    };
    set(CURLOPT_URL, url.c_str());
    set(CURLOPT_HTTPGET, 1L);
    set(CURLOPT_NOSIGNAL, 1L);
    set(CURLOPT_CONNECTTIMEOUT_MS, options_.connectTimeoutMs);
    set(CURLOPT_TIMEOUT_MS, options_.totalTimeoutMs);
    set(CURLOPT_FOLLOWLOCATION, 1L);
    set(CURLOPT_MAXREDIRS, options_.maxRedirects);
    // Only web addresses, also after a redirect: a server must not send us to file: or ftp:.
    set(CURLOPT_PROTOCOLS_STR, "http,https");
    set(CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    set(CURLOPT_SSL_VERIFYPEER, 1L);
    set(CURLOPT_SSL_VERIFYHOST, 2L);

    auto alive = std::make_shared<bool>(true);
    std::weak_ptr<detail::HttpShared> weak = shared_;
    core::PostQueue* queue = &queue_;
    std::uint64_t id;
    if (configured) {
        id = worker_->add(std::move(easy), [weak, queue](std::uint64_t done, CurlResult&& result) {
            queue->post([weak, done, response = toResponse(std::move(result))] {
                complete(weak, done, response);
            });
        });
    } else {
        // Same path as any failure: the completion still arrives later, on the event thread.
        id = worker_->reserveId();
        Response failed;
        failed.isError = true;
        failed.errorMessage = "could not prepare the request";
        queue->post([weak, id, failed] { complete(weak, id, failed); });
    }
    shared_->pending.emplace(id, detail::HttpShared::Pending{std::move(done), alive});
    return Request(alive, weak, id);
}

}  // namespace engine::net
