#pragma once
// The back end's HTTP side: GET <base>register.php and <base>send_email.php store what the
// trust's forms send, each client address held to a rate; "/" serves the "About our trust" page
// for the app's web view, or the web app when a folder of it is given (the trust's page then at
// "/trust/"); "/healthz" says whether the store answers. No route reads the submissions back.
//
// Connections are served by a few event-loop threads, so an idle or slow client costs a socket
// and a little memory, never a thread: each connection has a deadline for its request head, one
// for the whole request and one for each step of writing, keep-alive is bounded in requests and
// idle time, and connections are capped per client address and in all. Store writes run on a
// pool of worker threads, so a slow database holds up only the requests that wait for it.
#include <atomic>
#include <chrono>
#include <memory>
#include <string>

#include "stores.hpp"

namespace backend {

struct ServerOptions {
    std::string host = "127.0.0.1";
    int port = 0;  ///< 0: any free port
    /// Path of the two endpoints, with a slash at each end.
    std::string basePath = "/tovik/";
    /// Form requests a minute from one address, and how many may come at once.
    double perMinute = 60;
    double burst = 20;
    /// Threads that wait on the store.
    int threads = 16;
    /// Threads that run the connections' event loop.
    int ioThreads = 2;
    /// Open connections in all, and from one client address.
    int maxConnections = 4096;
    int perAddress = 64;
    /// Seconds a connection has to send a whole request head (from its first byte, or from
    /// the connection for the first request), and the whole request with its body.
    double headTimeout = 10;
    double requestTimeout = 30;
    /// Seconds a kept-alive connection may wait between requests, and requests on one
    /// connection before it is closed.
    double idleTimeout = 5;
    int keepAliveRequests = 100;
    /// Seconds a response may go without the client taking a byte of it.
    double writeTimeout = 30;
    /// Seconds after stop() that requests still running may take before the server gives up.
    double drainTimeout = 10;
    /// The web app's folder: served at "/", with the trust's page at "/trust/". Empty: the
    /// trust's page is at "/".
    std::string webRoot;
    /// The address of a reverse proxy in front of the back end: its connections are not held
    /// to the per-address cap, and the client a request of it stands for is the last address
    /// of its X-Forwarded-For header (which the proxy sets), for the forms' rate. Empty: none.
    std::string proxy;
    /// Where each request's line goes: "-" for standard error, "" for nowhere, or a file.
    std::string accessLog = "-";
};

class BackendServer {
  public:
    BackendServer(Store& store, ServerOptions options);
    ~BackendServer();
    BackendServer(const BackendServer&) = delete;
    BackendServer& operator=(const BackendServer&) = delete;

    /// Binds the address; the port it got, or -1.
    int bind();
    /// Serves until stop() and the requests then running have been answered; false when
    /// serving failed.
    bool run();
    /// Any thread: takes no new connection or request, closes idle connections, and lets the
    /// requests under way finish (up to drainTimeout).
    void stop();

    /// Requests answered, and those answered with 200 by a form, since start.
    long long answered() const;
    long long accepted() const;
    /// Seconds from the first request to the last one answered (0 before two).
    double busySeconds() const;

    class Impl;

  private:
    std::unique_ptr<Impl> impl_;
};

/// The page the app's web view shows for the trust.
extern const char* const aboutPage;

}  // namespace backend
