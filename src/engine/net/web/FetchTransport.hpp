#pragma once
// Requests through the browser's fetch() in the web build. The page runs each fetch and calls
// back into the program when it ended; the answer is handed on to the client's Done, which
// posts it to the loop's queue, so nothing of the app runs inside the browser's callback.
#include <cstdint>
#include <unordered_map>

#include "engine/net/HttpTransport.hpp"

namespace engine::net::web {

/// Event thread (the page's only thread).
class FetchTransport final : public HttpTransport {
  public:
    FetchTransport() = default;
    /// Aborts every fetch still running; none of them reports.
    ~FetchTransport() override;
    FetchTransport(const FetchTransport&) = delete;
    FetchTransport& operator=(const FetchTransport&) = delete;

    /// The total time-out is kept; a browser has no separate one for connecting.
    std::uint64_t start(const std::string& url, const HttpOptions& options, Done done) override;
    void cancel(std::uint64_t id) override;

    /// How a fetch ended, as the page reports it.
    enum class Failure { none = 0, timedOut = 1, offline = 2, noAnswer = 3 };
    /// A fetch ended with STATUS and LENGTH bytes of body waiting in the page, or with FAILURE.
    static void finished(std::uint32_t id, int status, std::size_t length, Failure failure);

  private:
    std::unordered_map<std::uint32_t, Done> running_;
    /// The most of each running fetch's answer taken.
    std::unordered_map<std::uint32_t, std::size_t> limits_;
};

}  // namespace engine::net::web
