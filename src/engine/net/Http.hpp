#pragma once
// Asynchronous HTTP GET for the app. Requests run beneath it on a transport (libcurl's multi
// interface on one worker thread, or the browser's fetch on the web); each completion is posted
// to the loop's queue and runs on the event thread at the frame's completion step, so the app
// never sees a network thread nor a browser callback.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/core/Handle.hpp"
#include "engine/core/PostQueue.hpp"
#include "engine/net/HttpTransport.hpp"

namespace engine::net {

namespace detail {
struct HttpShared;
}

/// A request in flight: valid until its completion ran or it was cancelled.
class Request : public core::Handle {
  public:
    Request() = default;
    /// Drops the request so its completion never runs, even one already queued; event thread.
    void cancel();

  private:
    friend class Http;
    Request(std::shared_ptr<bool> alive, std::weak_ptr<detail::HttpShared> shared, std::uint64_t id)
        : core::Handle(std::move(alive)), shared_(std::move(shared)), id_(id) {}
    std::weak_ptr<detail::HttpShared> shared_;
    std::uint64_t id_ = 0;
};

class Http {
  public:
    using Completion = std::function<void(const Response&)>;

    /// Completions go to QUEUE, which must outlive this client; event thread.
    explicit Http(core::PostQueue& queue, HttpOptions options = {});
    /// Stops the transport; requests still in flight are dropped and never call back.
    ~Http();
    Http(const Http&) = delete;
    Http& operator=(const Http&) = delete;

    /// Issues a GET of URL (already percent-encoded where needed); DONE runs on the event
    /// thread at a later drain of the queue, never inside this call.
    Request get(const std::string& url, Completion done);
    /// As above, taking at most MAXBODYBYTES of the answer: a longer one is an error (its body
    /// left empty), so a back end can never make the app hold more than its use needs.
    Request get(const std::string& url, std::size_t maxBodyBytes, Completion done);

    /// Requests issued whose completion has not run yet (cancelled ones excluded); event thread.
    std::size_t inFlight() const;

    /// Hears every address as it is requested (the headless driver prints "http: GET URL").
    void setRequestObserver(std::function<void(const std::string& url)> observer);

  private:
    core::PostQueue& queue_;
    HttpOptions options_;
    std::function<void(const std::string&)> observer_;
    std::shared_ptr<detail::HttpShared> shared_;
    std::unique_ptr<HttpTransport> transport_;
};

}  // namespace engine::net
