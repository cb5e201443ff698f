#pragma once
// The trust's screens on the headless host, talking to a real brivolen-backend on loopback:
// the app's settings pointed at it, its store read straight, and waits that let the network
// worker run while the virtual clock steps.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/App.hpp"
#include "app/helpers/utilities.hpp"
#include "backend_process.hpp"
#include "engine/native/TextInput.hpp"
#include "engine/native/WebView.hpp"
#include "engine/net/Http.hpp"
#include "shell_fixture.hpp"
#include "sqlite_peek.hpp"
#include "support/loopback.hpp"

namespace trusttest {

using backendtest::Backend;

/// A server that answers every request with 500 (or STATUS and BODY), on a free loopback port.
class FailingServer {
  public:
    explicit FailingServer(int status = 500, std::string body = "<h1>Internal error</h1>") {
        server_.Get(".*", [status, body](const httplib::Request&, httplib::Response& res) {
            res.status = status;
            res.set_content(body, "text/html");
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
    }
    ~FailingServer() {
        server_.stop();
        thread_.join();
    }
    std::string baseUrl() const { return "http://127.0.0.1:" + std::to_string(port_) + "/tovik/"; }

  private:
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
};

/// A loopback port that takes connections and never answers: the kernel completes each
/// handshake into the backlog, and nothing ever reads or writes.
class SilentServer {
  public:
    std::string baseUrl() const { return socket_.url("/tovik/"); }

  private:
    testsupport::Listening socket_;
};

/// A loopback address where nothing listens: a port bound once to learn a free number, then
/// closed without listening.
inline std::string closedBaseUrl() {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(fd);
    return "http://127.0.0.1:" + std::to_string(ntohs(a.sin_port)) + "/tovik/";
}

struct TrustRun : shelltest::AppRun {
    std::vector<std::string> requests;

    TrustRun(const shelltest::TempDir& docs, const std::string& baseUrl,
             const std::string& device = "phone", bool preview = false,
             engine::host::Settings extra = {})
        : AppRun(docs.path, device, preview, false) {
        extra["backendBaseUrl"] = baseUrl;
        app::start(engine(), extra);
        engine().http->setRequestObserver(
            [this](const std::string& url) { requests.push_back(url); });
        host->advance(100);
    }

    /// Opens `key` as the driver's `goto` does, and lets its transition end.
    void open(const std::string& key) {
        engine().scenes.gotoScene(key, {.params = engine::scene::Params{}.set("sceneName", key)});
        host->advance(600);
    }

    /// Steps the virtual clock until `done` holds, giving the network worker real time; false
    /// after 5 s of real time.
    bool until(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < deadline) {
            host->advance(16);
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }

    const engine::native::Alert* alert() {
        auto& standing = engine().alerts.standing();
        return standing.empty() ? nullptr : standing.back().get();
    }
    /// Waits for an alert and returns "TITLE | MESSAGE" ("" when none came).
    std::string awaitAlert() {
        if (!until([this] { return alert() != nullptr; })) return "";
        return alert()->title + " | " + alert()->message;
    }

    engine::native::TextInput* input(const std::string& placeholder) {
        for (auto& o : engine::native::nativeObjects(engine()))
            if (o->kind() != engine::native::NativeKind::web && !o->isRemoved()) {
                auto* in = static_cast<engine::native::TextInput*>(o.get());
                if (in->placeholder() == placeholder) return in;
            }
        return nullptr;
    }
    void fill(const std::string& placeholder, const std::string& text) {
        ASSERT_TRUE(host->fillInput(placeholder, text)) << placeholder;
    }
    std::string text(const std::string& placeholder) {
        auto* in = input(placeholder);
        return in ? in->text() : "<no field>";
    }
    size_t liveNatives() {
        size_t n = 0;
        for (auto& o : engine::native::nativeObjects(engine())) n += !o->isRemoved();
        return n;
    }
};

/// The stored submissions of a back end's SQLite file as "kind|name|email|message".
inline std::vector<std::string> stored(const std::filesystem::path& db) {
    return apptest::plain(db, "SELECT kind, name, email, message FROM submissions ORDER BY id");
}

}  // namespace trusttest
