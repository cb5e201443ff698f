#include "engine/net/web/FetchTransport.hpp"

#include <emscripten.h>

namespace engine::net::web {

namespace {

// Which transport started each fetch still running; ids are unique across transports, so an
// answer for a transport that is gone finds nothing.
std::unordered_map<std::uint32_t, FetchTransport*>& owners() {
    static std::unordered_map<std::uint32_t, FetchTransport*> map;
    return map;
}

std::uint32_t nextId = 1;

// The page keeps each fetch under its id until the program took its answer. A fetch that
// outlives its time is aborted and reported as timed out at once; its late answer is dropped.
// Redirects are followed by the browser, which never leaves http and https.
EM_JS(void, brivolenFetchStart, (int id, const char* url, double timeoutMs), {
    var fetches = Module.brivolenFetches || (Module.brivolenFetches = {});
    var controller = typeof AbortController == 'function' ? new AbortController() : null;
    var entry = {controller : controller, bytes : null, timer : 0};
    fetches[id] = entry;
    var finish = function(status, bytes, failure) {
        clearTimeout(entry.timer);
        if (fetches[id] != entry || entry.ended) return;
        entry.ended = true;
        entry.controller = null;
        entry.bytes = bytes;
        Module['_brivolen_fetch_done'](id, status, bytes ? bytes.length : 0, failure);
    };
    entry.timer = setTimeout(
        function() {
            if (entry.controller) entry.controller.abort();
            finish(0, null, 1);
        },
        timeoutMs);
    var failed = function() {
        finish(0, null, navigator.onLine == false ? 2 : 3);
    };
    try {
        fetch(UTF8ToString(url), {
            method : 'GET',
            redirect : 'follow',
            credentials : 'same-origin',
            cache : 'no-store',
            signal : controller ? controller.signal : undefined
        })
            .then(function(response) {
                return response.arrayBuffer().then(
                    function(buffer) { finish(response.status, new Uint8Array(buffer), 0); });
            })
            .catch(failed);
    } catch (e) {
        setTimeout(failed, 0);
    }
});

// Copies the answer's bytes into the program's memory and forgets the fetch.
EM_JS(void, brivolenFetchTake, (int id, char* into), {
    var fetches = Module.brivolenFetches || {};
    var entry = fetches[id];
    delete fetches[id];
    if (entry && entry.bytes && into) HEAPU8.set(entry.bytes, into);
});

EM_JS(void, brivolenFetchAbort, (int id), {
    var fetches = Module.brivolenFetches || {};
    var entry = fetches[id];
    delete fetches[id];
    if (!entry) return;
    clearTimeout(entry.timer);
    if (entry.controller) entry.controller.abort();
});

const char* failureText(FetchTransport::Failure failure) {
    switch (failure) {
        case FetchTransport::Failure::timedOut:
            return "the request timed out";
        case FetchTransport::Failure::offline:
            return "the device is offline";
        default:
            return "no answer from the server";
    }
}

}  // namespace

FetchTransport::~FetchTransport() {
    for (auto& [id, done] : running_) {
        owners().erase(id);
        brivolenFetchAbort(static_cast<int>(id));
    }
}

std::uint64_t FetchTransport::start(const std::string& url, const HttpOptions& options, Done done) {
    const std::uint32_t id = nextId++;
    running_.emplace(id, std::move(done));
    limits_[id] = options.maxBodyBytes;
    owners()[id] = this;
    brivolenFetchStart(static_cast<int>(id), url.c_str(),
                       static_cast<double>(options.totalTimeoutMs));
    return id;
}

void FetchTransport::cancel(std::uint64_t id) {
    const auto key = static_cast<std::uint32_t>(id);
    limits_.erase(key);
    if (running_.erase(key) == 0) return;
    owners().erase(key);
    brivolenFetchAbort(static_cast<int>(key));
}

void FetchTransport::finished(std::uint32_t id, int status, std::size_t length, Failure failure) {
    auto owner = owners().find(id);
    FetchTransport* transport = owner == owners().end() ? nullptr : owner->second;
    std::size_t limit = 0;
    if (transport)
        if (auto l = transport->limits_.find(id); l != transport->limits_.end()) {
            limit = l->second;
            transport->limits_.erase(l);
        }
    Response response;
    response.isError = failure != Failure::none;
    response.status = response.isError ? 0 : status;
    if (response.isError) {
        response.errorMessage = failureText(failure);
    } else if (length > limit) {
        // Longer than its use takes: never copied into the program's memory.
        response.isError = true;
        response.status = 0;
        response.errorMessage = "the answer is longer than " + std::to_string(limit) + " bytes";
    } else {
        response.body.resize(length);
    }
    // Taken even when nobody waits, so the page lets go of the bytes.
    brivolenFetchTake(static_cast<int>(id), response.body.empty() ? nullptr : response.body.data());

    if (!transport) return;
    owners().erase(owner);
    auto it = transport->running_.find(id);
    if (it == transport->running_.end()) return;
    Done done = std::move(it->second);
    transport->running_.erase(it);
    if (done) done(id, std::move(response));
}

}  // namespace engine::net::web

extern "C" EMSCRIPTEN_KEEPALIVE void brivolen_fetch_done(int id, int status, int length,
                                                         int failure) {
    using engine::net::web::FetchTransport;
    FetchTransport::finished(
        static_cast<std::uint32_t>(id), status, length > 0 ? static_cast<std::size_t>(length) : 0,
        failure >= 0 && failure <= 3 ? static_cast<FetchTransport::Failure>(failure)
                                     : FetchTransport::Failure::noAnswer);
}
