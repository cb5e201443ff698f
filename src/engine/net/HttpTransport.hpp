#pragma once
// How the HTTP client moves its requests: libcurl on a worker thread on the desktop and in the
// headless host, the browser's fetch in the web build. The client above it keeps what waits for
// a completion and the handles; a transport only starts, cancels and reports transfers.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace engine::net {

/// How a request ended. isError means no HTTP answer came (no connection, time-out, bad
/// address, TLS failure); an answer with any status, 404 or 500 included, is not an error.
struct Response {
    bool isError = false;
    long status = 0;
    std::string body;
    std::string errorMessage;
};

struct HttpOptions {
    long connectTimeoutMs = 10'000;
    long totalTimeoutMs = 30'000;
    long maxRedirects = 5;
    /// The largest answer taken, in bytes: a longer one ends the transfer as an error.
    std::size_t maxBodyBytes = 16u << 20;
};

class HttpTransport {
  public:
    /// Runs when a transfer ended, on whatever thread the transport reports on (possibly inside
    /// start() for a request that cannot begin); it must only copy and post to the loop's queue.
    using Done = std::function<void(std::uint64_t id, Response&&)>;

    virtual ~HttpTransport() = default;
    /// Starts a GET of URL with OPTIONS' time-outs; returns the id cancel() takes. Event thread.
    virtual std::uint64_t start(const std::string& url, const HttpOptions& options, Done done) = 0;
    /// Drops a transfer: its Done is not called unless it already ran. Event thread.
    virtual void cancel(std::uint64_t id) = 0;
};

/// The transport of the platform the program was built for.
std::unique_ptr<HttpTransport> newHttpTransport();

}  // namespace engine::net
