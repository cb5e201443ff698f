// brivolen-backend: the reference back end of the trust's forms. Serves the two endpoints and
// the trust's page on a loopback port by default; `--list` prints what was stored as CSV, on
// this machine only.
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "server.hpp"
#include "stores.hpp"

namespace {

void usage(FILE* out) {
    std::fputs(
        "usage: brivolen-backend [--host ADDRESS] [--port N] [--base-path /tovik/]\n"
        "                        [--database FILE|postgresql://...] [--rate N] [--burst N]\n"
        "                        [--threads N] [--web DIR]\n"
        "       brivolen-backend --list [--database FILE|postgresql://...]\n"
        "  --host       address to listen on (default 127.0.0.1)\n"
        "  --port       port to listen on; 0 picks a free one (default 0)\n"
        "  --base-path  path of register.php and send_email.php (default /tovik/)\n"
        "  --database   an SQLite file (default brivolen-backend.db3) or a PostgreSQL address\n"
        "  --rate       requests a minute from one client address (default 60)\n"
        "  --burst      requests one address may send at once (default 20)\n"
        "  --threads    worker threads (default 32)\n"
        "  --web        serve the web app from DIR at /, the trust's page at /trust/\n"
        "  --list       print the stored submissions as CSV and exit\n",
        out);
}

bool number(const char* text, double& out) {
    char* end = nullptr;
    out = std::strtod(text, &end);
    return end && *end == 0 && out >= 0;
}

}  // namespace

int main(int argc, char** argv) {
    backend::ServerOptions options;
    std::string database = "brivolen-backend.db3";
    bool list = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&](const char* name) -> const char* {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "brivolen-backend: %s needs a value\n", name);
                std::exit(2);
            }
            return argv[++i];
        };
        double n = 0;
        if (a == "--list") {
            list = true;
        } else if (a == "--database") {
            database = value("--database");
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
            if (options.basePath.empty() || options.basePath.front() != '/')
                options.basePath.insert(options.basePath.begin(), '/');
            if (options.basePath.back() != '/') options.basePath += '/';
        } else if (a == "--port" || a == "--rate" || a == "--burst" || a == "--threads") {
            const char* v = value(a.c_str());
            if (!number(v, n) || (a == "--port" && n > 65535) || (a == "--threads" && n < 1)) {
                std::fprintf(stderr, "brivolen-backend: %s takes a number, not \"%s\"\n", a.c_str(),
                             v);
                return 2;
            }
            if (a == "--port") options.port = static_cast<int>(n);
            if (a == "--rate") options.perMinute = n;
            if (a == "--burst") options.burst = n;
            if (a == "--threads") options.threads = static_cast<int>(n);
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

    // The stop signals are taken by one thread that ends the server, so the closing note is
    // written whichever way the back end is stopped.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    backend::BackendServer server(*store, options);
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
    std::fflush(stdout);

    std::thread waiter([&] {
        int signal = 0;
        sigwait(&stopSignals, &signal);
        server.stop();
    });
    bool ok = server.run();
    double seconds = server.busySeconds();
    if (!ok) {
        // Serving ended by itself: wake the waiter so it can be joined.
        pthread_kill(waiter.native_handle(), SIGTERM);
    }
    waiter.join();
    std::printf("brivolen-backend: %lld requests (%lld stored) in %.2f s, %.0f requests a second\n",
                server.answered(), server.accepted(), seconds,
                seconds > 0 ? static_cast<double>(server.answered()) / seconds : 0.0);
    return ok ? 0 : 1;
}
