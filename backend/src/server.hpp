#pragma once
// The back end's HTTP side: GET <base>register.php and <base>send_email.php store what the
// trust's forms send, each client address held to a rate; "/" serves the "About our trust" page
// for the app's web view, or the web app when a folder of it is given (the trust's page then at
// "/trust/"). No route reads the stored submissions back.
#include <atomic>
#include <chrono>
#include <memory>
#include <string>

#include "rateLimit.hpp"
#include "stores.hpp"
#include "webFiles.hpp"

namespace httplib {
class Server;
}

namespace backend {

struct ServerOptions {
    std::string host = "127.0.0.1";
    int port = 0;  ///< 0: any free port
    /// Path of the two endpoints, with a slash at each end.
    std::string basePath = "/tovik/";
    /// Requests a minute from one address, and how many may come at once.
    double perMinute = 60;
    double burst = 20;
    int threads = 32;
    /// The web app's folder: served at "/", with the trust's page at "/trust/". Empty: the
    /// trust's page is at "/".
    std::string webRoot;
};

class BackendServer {
  public:
    BackendServer(Store& store, ServerOptions options);
    ~BackendServer();
    BackendServer(const BackendServer&) = delete;
    BackendServer& operator=(const BackendServer&) = delete;

    /// Binds the address; the port it got, or -1.
    int bind();
    /// Serves until stop(); returns false when serving failed.
    bool run();
    /// Ends run() from any thread.
    void stop();

    /// Requests answered, and those answered with 200, since start.
    long long answered() const { return answered_; }
    long long accepted() const { return accepted_; }
    /// Seconds from the first request to the last one answered (0 before two).
    double busySeconds() const;

  private:
    void routes();

    Store& store_;
    ServerOptions options_;
    RateLimit limit_;
    WebFolder web_;
    std::unique_ptr<httplib::Server> http_;
    /// Counts a request and notes its time.
    void count();

    std::atomic<long long> answered_{0}, accepted_{0};
    std::atomic<long long> firstNs_{0}, lastNs_{0};
};

/// The page the app's web view shows for the trust.
extern const char* const aboutPage;

}  // namespace backend
