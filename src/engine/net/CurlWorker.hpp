#pragma once
// One thread that runs libcurl's multi interface for the engine's network traffic. Callers on
// the event thread hand it configured transfers; it runs them all at once and reports each end
// on its own thread, where the caller's closure turns the result into a posted completion.
#include <curl/curl.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace engine::net {

/// An easy handle that cleans itself up.
class CurlEasy {
  public:
    CurlEasy() : easy_(curl_easy_init()) {}
    ~CurlEasy() {
        if (easy_) curl_easy_cleanup(easy_);
    }
    CurlEasy(CurlEasy&& other) noexcept : easy_(other.easy_) { other.easy_ = nullptr; }
    CurlEasy& operator=(CurlEasy&&) = delete;
    CurlEasy(const CurlEasy&) = delete;
    CurlEasy& operator=(const CurlEasy&) = delete;
    CURL* get() const { return easy_; }

  private:
    CURL* easy_;
};

/// How one transfer ended, as the worker thread saw it.
struct CurlResult {
    CURLcode code = CURLE_OK;
    long status = 0;
    std::string body;
    std::string errorMessage;
};

class CurlWorker {
  public:
    /// Runs on the worker thread when a transfer ends; must only copy and post, never touch
    /// event-thread state.
    using Done = std::function<void(std::uint64_t id, CurlResult&&)>;

    /// Starts nothing yet: libcurl is loaded and the thread started with the first transfer,
    /// so an app that makes no request never maps the network libraries.
    CurlWorker();
    /// Stops the thread and joins it; transfers still running end without their Done.
    ~CurlWorker();
    CurlWorker(const CurlWorker&) = delete;
    CurlWorker& operator=(const CurlWorker&) = delete;

    /// Starts a transfer whose options the caller set (URL, time-outs); any thread. The worker
    /// sets the body and error buffers itself. Returns an id for cancel().
    std::uint64_t add(CurlEasy easy, std::size_t maxBodyBytes, Done done);
    /// An id no transfer will ever get, for a request that failed before it could start.
    std::uint64_t reserveId();
    /// Drops a transfer; its Done is not called unless it already ran. Any thread.
    void cancel(std::uint64_t id);

  private:
    struct Transfer;
    static size_t appendBody(char* data, size_t size, size_t count, void* user);
    void start();
    void run();

    std::once_flag startOnce_;
    std::atomic<bool> started_{false};
    CURLM* multi_ = nullptr;
    std::mutex mutex_;
    std::uint64_t nextId_ = 1;
    bool stop_ = false;
    std::vector<std::unique_ptr<Transfer>> added_;
    std::vector<std::uint64_t> cancelled_;
    std::thread thread_;
};

}  // namespace engine::net
