#include "engine/net/CurlTransport.hpp"

#include "engine/net/CurlWorker.hpp"

namespace engine::net {

CurlTransport::CurlTransport() : worker_(std::make_unique<CurlWorker>()) {}

CurlTransport::~CurlTransport() = default;

std::uint64_t CurlTransport::start(const std::string& url, const HttpOptions& options, Done done) {
    CurlEasy easy;
    CURL* e = easy.get();
    bool configured = e != nullptr;
    auto set = [&](CURLoption option, auto value) {
        if (configured && curl_easy_setopt(e, option, value) != CURLE_OK) configured = false;
    };
    set(CURLOPT_URL, url.c_str());
    set(CURLOPT_HTTPGET, 1L);
    set(CURLOPT_NOSIGNAL, 1L);
    set(CURLOPT_CONNECTTIMEOUT_MS, options.connectTimeoutMs);
    set(CURLOPT_TIMEOUT_MS, options.totalTimeoutMs);
    set(CURLOPT_FOLLOWLOCATION, 1L);
    set(CURLOPT_MAXREDIRS, options.maxRedirects);
    // Only web addresses, also after a redirect: a server must not send us to file: or ftp:.
    set(CURLOPT_PROTOCOLS_STR, "http,https");
    set(CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    set(CURLOPT_SSL_VERIFYPEER, 1L);
    set(CURLOPT_SSL_VERIFYHOST, 2L);
    // An answer that says it is longer than the use takes is refused before it is read.
    set(CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(options.maxBodyBytes));

    if (!configured) {
        // Same path as any failure: Done posts, so the completion still arrives later.
        const std::uint64_t id = worker_->reserveId();
        Response failed;
        failed.isError = true;
        failed.errorMessage = "could not prepare the request";
        done(id, std::move(failed));
        return id;
    }
    return worker_->add(std::move(easy), options.maxBodyBytes,
                        [done = std::move(done)](std::uint64_t id, CurlResult&& result) {
                            Response response;
                            response.isError = result.code != CURLE_OK;
                            response.status = result.status;
                            response.body = std::move(result.body);
                            response.errorMessage = std::move(result.errorMessage);
                            done(id, std::move(response));
                        });
}

void CurlTransport::cancel(std::uint64_t id) {
    worker_->cancel(id);
}

}  // namespace engine::net
