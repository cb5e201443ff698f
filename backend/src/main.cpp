// brivolen-backend: the reference back end of the trust's forms. Serves the two endpoints, the
// trust's page and (with --web) the web app, on a loopback port by default; `--list` prints
// what was stored as CSV, on this machine only.
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "server.hpp"
#include "stores.hpp"
#include "webFiles.hpp"

namespace {

// The caller picks the stream: help that was asked for goes to standard output with status 0, and
// an unknown option gets the same text on standard error with status 2.
void usage(FILE* out) {
    std::fputs(
        "usage: brivolen-backend [--host ADDRESS] [--port N] [--base-path /tovik/]\n"
        "                        [--database FILE|postgresql://...] [--web DIR] [limits]\n"
        "       brivolen-backend --list [--database FILE|postgresql://...]\n"
        "  --host        address to listen on (default 127.0.0.1)\n"
        "  --port        port to listen on; 0 picks a free one (default 0)\n"
        "  --base-path   path of register.php and send_email.php (default /tovik/)\n"
        "  --database    an SQLite file (default brivolen-backend.db3) or a PostgreSQL address\n"
        "  --web         serve the web app from DIR at /, the trust's page at /trust/\n"
        "  --behind-proxy ADDRESS  the reverse proxy's address: its connections are not\n"
        "                capped per address, and its X-Forwarded-For names the client\n"
        "  --access-log  where each request's line goes: - (standard error, the default),\n"
        "                a file, or an empty value for nowhere\n"
        "  --list        print the stored submissions as CSV and exit\n"
        "limits (defaults in brackets):\n"
        "  --rate N              form requests a minute from one client address [60]\n"
        "  --burst N             form requests one address may send at once [20]\n"
        "  --max-connections N   open connections in all [4096]\n"
        "  --per-address N       open connections from one client address [64]\n"
        "  --head-timeout S      seconds to send a request's head [10]\n"
        "  --request-timeout S   seconds to send a whole request [30]\n"
        "  --idle-timeout S      seconds a kept-alive connection may wait between requests [5]\n"
        "  --keep-alive-requests N  requests on one connection [100]\n"
        "  --write-timeout S     seconds a response may wait for the client to read [30]\n"
        "  --threads N           threads that wait on the store [16]\n"
        "  --io-threads N        threads that serve the connections [2]\n",
        out);
}

// Accepts the text when strtod has used all of it and the result is not negative: "12x" stops at x
// and fails, "-1" fails on its sign, and "2.5" passes here, so main checks for whole numbers
// itself.
bool number(const char* text, double& out) {
    char* end = nullptr;
    out = std::strtod(text, &end);
    return end && *end == 0 && out >= 0;
}

}  // namespace

// Exit status 2 means a bad command line, 1 a store or socket that failed, and 0 a finished list,
// a help text or a server that was stopped.
int main(int argc, char** argv) {
    backend::ServerOptions options;
    std::string database = "brivolen-backend.db3";
    bool list = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Takes the next argument and moves i onto it, so the loop does not read the value as an
        // option. With nothing left it exits, so callers need no check for null.
        auto value = [&](const char* name) -> const char* {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "brivolen-backend: %s needs a value\n", name);
                std::exit(2);
            }
            return argv[++i];
        };
        // The numeric options: where each goes, and its least value.
        struct Numeric {
            const char* name;
            // Each row sets just one of real and whole, and that choice decides both the type
            // stored and whether a fraction is refused.
            double* real;
            int* whole;
            double least;
        } numerics[] = {
            {"--port", nullptr, &options.port, 0},
            {"--rate", &options.perMinute, nullptr, 0},
            {"--burst", &options.burst, nullptr, 0},
            {"--threads", nullptr, &options.threads, 1},
            {"--io-threads", nullptr, &options.ioThreads, 1},
            {"--max-connections", nullptr, &options.maxConnections, 1},
            {"--per-address", nullptr, &options.perAddress, 1},
            {"--head-timeout", &options.headTimeout, nullptr, 0.001},
            {"--request-timeout", &options.requestTimeout, nullptr, 0.001},
            {"--idle-timeout", &options.idleTimeout, nullptr, 0.001},
            {"--keep-alive-requests", nullptr, &options.keepAliveRequests, 1},
            {"--write-timeout", &options.writeTimeout, nullptr, 0.001},
        };
        Numeric* numeric = nullptr;
        for (auto& n : numerics)
            if (a == n.name) numeric = &n;
        if (numeric) {
            const char* v = value(numeric->name);
            double n = 0;
            // number must run first, as it fills n. For --threads, 0 is below the least value 1,
            // and 2.5 differs from its cast 2, so both end with status 2; --rate 2.5 has no whole
            // pointer and passes.
            if (!number(v, n) || n < numeric->least || (a == "--port" && n > 65535) ||
                (numeric->whole && (n != static_cast<int>(n)))) {
                std::fprintf(stderr, "brivolen-backend: %s takes a number, not \"%s\"\n", a.c_str(),
                             v);
                return 2;
            }
            if (numeric->real) *numeric->real = n;
            if (numeric->whole) *numeric->whole = static_cast<int>(n);
        } else if (a == "--list") {
            list = true;
        } else if (a == "--database") {
            database = value("--database");
        } else if (a == "--behind-proxy") {
            options.proxy = value("--behind-proxy");
        } else if (a == "--access-log") {
            options.accessLog = value("--access-log");
        } else if (a == "--web") {
            options.webRoot = value("--web");
            if (!backend::WebFolder(options.webRoot).ok()) {
                std::fprintf(stderr, "brivolen-backend: %s is not a folder\n",
                             options.webRoot.c_str());
                return 2;
            }
        } else if (a == "--host") {
            options.host = value("--host");
        } else if (a == "--base-path") {
            options.basePath = value("--base-path");
            // The empty test comes first because front() needs a character. "tovik" becomes
            // "/tovik/", and an empty value becomes "/", which the next test leaves alone. The
            // server appends its script names straight to this path.
            if (options.basePath.empty() || options.basePath.front() != '/')
                options.basePath.insert(options.basePath.begin(), '/');
            if (options.basePath.back() != '/') options.basePath += '/';
        } else if (a == "--help" || a == "-h") {
            usage(stdout);
            return 0;
        } else {
            std::fprintf(stderr, "brivolen-backend: unknown option %s\n", a.c_str());
            usage(stderr);
            return 2;
        }
    }

    std::string error;
    // The store is declared ahead of the server, which keeps a reference to it, so it is destroyed
    // after the server.
    auto store = backend::openStore(database, error);
    if (!store) {
        std::fprintf(stderr, "brivolen-backend: cannot open the store: %s\n", error.c_str());
        return 1;
    }
    if (list) {
        std::vector<backend::Stored> rows;
        if (!store->list(rows, error)) {
            std::fprintf(stderr, "brivolen-backend: cannot read the store: %s\n", error.c_str());
            return 1;
        }
        std::fputs(backend::toCsv(rows).c_str(), stdout);
        return 0;
    }

    // The stop signals are taken by one thread that stops the server: it takes no new request,
    // answers those under way, and the closing note is written whichever way it was stopped.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // Blocked before the server is built because new threads inherit the mask. A thread left with
    // SIGTERM unblocked could receive it, and its default action would end the process without
    // draining.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    backend::BackendServer server(*store, options);
    // bind returns the port really in use, so with --port 0 the address printed below holds the
    // one the system picked, not 0.
    int port = server.bind();
    if (port < 0) {
        std::fprintf(stderr, "brivolen-backend: cannot listen on %s:%d\n", options.host.c_str(),
                     options.port);
        return 1;
    }
    std::printf("brivolen-backend: listening on http://%s:%d%s\n", options.host.c_str(), port,
                options.basePath.c_str());
    if (!options.webRoot.empty())
        std::printf(
            "brivolen-backend: the web app is at http://%s:%d/ (the trust's page at "
            "/trust/)\n",
            options.host.c_str(), port);
    // Standard output is buffered in blocks when it is a pipe; without the flush, a program
    // waiting for the address would not see it while the server runs.
    std::fflush(stdout);

    // stop posts its work to the server's loop, so it may be called from this thread. The
    // references captured stay valid because main joins the thread before it returns.
    std::thread waiter([&] {
        int signal = 0;
        sigwait(&stopSignals, &signal);
        server.stop();
    });
    bool ok = server.run();
    double seconds = server.busySeconds();
    // The waiter has SIGTERM blocked, so the signal ends its sigwait instead of the process.
    if (!ok) {
        // Serving ended by itself: wake the waiter so it can be joined.
        pthread_kill(waiter.native_handle(), SIGTERM);
    }
    waiter.join();
    // The time runs from the first answer to the last, so none or one request gives 0 seconds and
    // the rate is printed as 0 instead of dividing by zero; 200 requests over 4 seconds give 50.
    std::printf("brivolen-backend: %lld requests (%lld stored) in %.2f s, %.0f requests a second\n",
                server.answered(), server.accepted(), seconds,
                seconds > 0 ? static_cast<double>(server.answered()) / seconds : 0.0);
    return ok ? 0 : 1;
}
