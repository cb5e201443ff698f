#include "engine/net/CurlWorker.hpp"

#include <unordered_map>

#include "engine/core/Log.hpp"

namespace engine::net {

struct CurlWorker::Transfer {
    Transfer(CurlEasy e, Done d) : easy(std::move(e)), done(std::move(d)) {}
    std::uint64_t id = 0;
    CurlEasy easy;
    Done done;
    std::string body;
    /// The most of the answer taken; past it the transfer stops.
    std::size_t maxBody = 0;
    bool tooLarge = false;
    char errorBuffer[CURL_ERROR_SIZE] = {};
};

namespace {

// libcurl's global set-up is not safe to race with itself, so the first worker does it once
// for the process; it is never torn down because other threads may still be using curl.
void initCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] {
        if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK)
            core::log("curl: global init failed");
    });
}

}  // namespace

// Takes a piece of the answer, unless it would pass the limit: then the short count makes
// libcurl end the transfer with a write error.
size_t CurlWorker::appendBody(char* data, size_t size, size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    const size_t n = size * count;
    if (transfer->body.size() + n > transfer->maxBody) {
        transfer->tooLarge = true;
        return 0;
    }
    transfer->body.append(data, n);
    return n;
}

CurlWorker::CurlWorker() = default;

void CurlWorker::start() {
    std::call_once(startOnce_, [this] {
        initCurlOnce();
        multi_ = curl_multi_init();
        thread_ = std::thread([this] { run(); });
        started_ = true;
    });
}

CurlWorker::~CurlWorker() {
    if (!started_) return;
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    curl_multi_wakeup(multi_);
    thread_.join();
    curl_multi_cleanup(multi_);
}

std::uint64_t CurlWorker::add(CurlEasy easy, std::size_t maxBodyBytes, Done done) {
    start();
    auto transfer = std::make_unique<Transfer>(std::move(easy), std::move(done));
    transfer->maxBody = maxBodyBytes;
    std::uint64_t id;
    {
        std::lock_guard lock(mutex_);
        id = nextId_++;
        transfer->id = id;
        added_.push_back(std::move(transfer));
    }
    curl_multi_wakeup(multi_);
    return id;
}

std::uint64_t CurlWorker::reserveId() {
    std::lock_guard lock(mutex_);
    return nextId_++;
}

void CurlWorker::cancel(std::uint64_t id) {
    {
        std::lock_guard lock(mutex_);
        cancelled_.push_back(id);
    }
    // Before the first transfer there is no thread to wake; it finds the cancel when it starts.
    if (started_) curl_multi_wakeup(multi_);
}

void CurlWorker::run() {
    std::unordered_map<std::uint64_t, std::unique_ptr<Transfer>> running;
    auto finish = [&](std::uint64_t id) {
        auto it = running.find(id);
        if (it == running.end()) return std::unique_ptr<Transfer>();
        auto transfer = std::move(it->second);
        running.erase(it);
        curl_multi_remove_handle(multi_, transfer->easy.get());
        return transfer;
    };

    for (;;) {
        std::vector<std::unique_ptr<Transfer>> added;
        std::vector<std::uint64_t> cancelled;
        {
            std::lock_guard lock(mutex_);
            if (stop_) break;
            added.swap(added_);
            cancelled.swap(cancelled_);
        }
        // Additions first: a cancel always follows its own add, possibly in the same batch.
        for (auto& transfer : added) {
            CURL* easy = transfer->easy.get();
            curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, appendBody);
            curl_easy_setopt(easy, CURLOPT_WRITEDATA, transfer.get());
            curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer->errorBuffer);
            curl_easy_setopt(easy, CURLOPT_PRIVATE, reinterpret_cast<char*>(transfer.get()));
            const std::uint64_t id = transfer->id;
            running.emplace(id, std::move(transfer));
            if (curl_multi_add_handle(multi_, easy) != CURLM_OK) {
                auto failed = std::move(running[id]);
                running.erase(id);
                CurlResult result;
                result.code = CURLE_FAILED_INIT;
                result.errorMessage = "could not start the request";
                failed->done(id, std::move(result));
            }
        }
        for (std::uint64_t id : cancelled) finish(id);

        int stillRunning = 0;
        curl_multi_perform(multi_, &stillRunning);
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(multi_, &left)) {
            if (message->msg != CURLMSG_DONE) continue;
            const CURLcode code = message->data.result;
            char* privateData = nullptr;
            curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &privateData);
            auto transfer = finish(reinterpret_cast<Transfer*>(privateData)->id);
            if (!transfer) continue;
            CurlResult result;
            result.code = code;
            curl_easy_getinfo(transfer->easy.get(), CURLINFO_RESPONSE_CODE, &result.status);
            result.body = std::move(transfer->body);
            if (transfer->tooLarge || code == CURLE_FILESIZE_EXCEEDED) {
                result.code = code == CURLE_OK ? CURLE_WRITE_ERROR : code;
                result.body.clear();
                result.errorMessage =
                    "the answer is longer than " + std::to_string(transfer->maxBody) + " bytes";
            } else if (code != CURLE_OK) {
                result.errorMessage = transfer->errorBuffer[0] != '\0' ? transfer->errorBuffer
                                                                       : curl_easy_strerror(code);
            }
            transfer->done(transfer->id, std::move(result));
        }
        // Sleeps until a socket is ready, a time-out is near, or add/cancel/stop wakes it.
        curl_multi_poll(multi_, nullptr, 0, 1000, nullptr);
    }
    for (auto& [id, transfer] : running) curl_multi_remove_handle(multi_, transfer->easy.get());
}

}  // namespace engine::net
