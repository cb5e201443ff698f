#pragma once
// Requests through libcurl's multi interface on one worker thread (CurlWorker).
#include <memory>

#include "engine/net/HttpTransport.hpp"

namespace engine::net {

class CurlWorker;

class CurlTransport final : public HttpTransport {
  public:
    CurlTransport();
    /// Joins the worker; transfers still running never report.
    ~CurlTransport() override;

    std::uint64_t start(const std::string& url, const HttpOptions& options, Done done) override;
    void cancel(std::uint64_t id) override;

  private:
    std::unique_ptr<CurlWorker> worker_;
};

}  // namespace engine::net
