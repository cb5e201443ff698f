#pragma once
// Traffic for the back end, on loopback only and bounded in count and time: clients that hold
// connections open without finishing a request, a normal client whose latency is measured, and
// a load of many keep-alive clients. Shared by the abuse tests and the load figures.
#include <poll.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "raw_http.hpp"

namespace backendtest {

/// The p-th percentile (0..100) of `values`, in their unit; 0 when there are none.
inline double percentile(std::vector<double> values, double p) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    auto at = static_cast<std::size_t>(p / 100.0 * static_cast<double>(values.size() - 1) + 0.5);
    return values[std::min(at, values.size() - 1)];
}

/// The loopback address that the `i`-th of many simulated clients sends from (127.1.x.y).
inline std::string clientAddress(int i) {
    return "127.1." + std::to_string(i / 250) + "." + std::to_string(i % 250 + 1);
}

/// Connections that never finish a request, held open by one thread until this is dropped:
/// `idle` send nothing (and connect again when dropped, as a hostile client does), `trickling`
/// send a request head one byte every `byteEvery`. Spread over `addresses` client addresses.
class SlowClients {
  public:
    SlowClients(int port, int idle, int trickling, int addresses,
                std::chrono::milliseconds byteEvery = std::chrono::milliseconds(500))
        : port_(port), byteEvery_(byteEvery) {
        for (int i = 0; i < idle + trickling; ++i) {
            Slow s{RawConnection(port, clientAddress(i % addresses)), i >= idle, 0, i % addresses};
            conns_.push_back(std::move(s));
        }
        for (auto& c : conns_) opened_ += c.conn.open();
        thread_ = std::thread([this] { loop(); });
    }
    ~SlowClients() {
        done_ = true;
        thread_.join();
    }
    SlowClients(const SlowClients&) = delete;
    SlowClients& operator=(const SlowClients&) = delete;

    /// Connections that were open at the start.
    int opened() const { return opened_; }
    /// How many times the server closed a trickling one, and an idle one.
    int tricklersDropped() const { return tricklersDropped_; }
    int idleDropped() const { return idleDropped_; }

  private:
    struct Slow {
        RawConnection conn;
        bool trickling;
        std::size_t sent;
        int address;
    };

    void loop() {
        static const std::string head =
            "GET /tovik/register.php?name=Slow&email=s%40b.co HTTP/1.1\r\nHost: 127.0.0.1\r\n"
            "User-Agent: a client on a very slow line\r\n\r\n";
        auto nextByte = std::chrono::steady_clock::now();
        while (!done_) {
            std::vector<pollfd> fds;
            for (auto& c : conns_) fds.push_back({c.conn.fd(), POLLIN, 0});
            ::poll(fds.data(), fds.size(), 50);
            for (std::size_t i = 0; i < conns_.size(); ++i) {
                Slow& c = conns_[i];
                if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR)) || !c.conn.open()) continue;
                // Whatever the server says (a refusal, a time-out), the connection is over.
                char buf[4096];
                if (::recv(c.conn.fd(), buf, sizeof buf, MSG_DONTWAIT) > 0) continue;
                (c.trickling ? tricklersDropped_ : idleDropped_)++;
                c.conn = RawConnection(port_, clientAddress(c.address));
                c.sent = 0;
            }
            if (std::chrono::steady_clock::now() < nextByte) continue;
            nextByte += byteEvery_;
            for (auto& c : conns_)
                if (c.trickling && c.conn.open() && c.sent < head.size())
                    c.conn.send(head.substr(c.sent++, 1));
        }
    }

    int port_;
    std::chrono::milliseconds byteEvery_;
    std::vector<Slow> conns_;
    int opened_ = 0;
    std::atomic<int> tricklersDropped_{0}, idleDropped_{0};
    std::atomic<bool> done_{false};
    std::thread thread_;
};

/// A normal client: `count` GETs of `target`, each on a new connection from 127.0.0.1, one
/// after another; each one's time in ms (a failed one counts as 10 s).
inline std::vector<double> normalClient(int port, int count, const std::string& target = "/") {
    std::vector<double> ms;
    for (int i = 0; i < count; ++i) {
        auto start = std::chrono::steady_clock::now();
        auto r = rawGet(port, target);
        double took =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count();
        ms.push_back(r.status == 200 ? took : 10'000.0);
    }
    return ms;
}

/// What a load of form requests got.
struct LoadResult {
    int ok = 0, failed = 0, serverErrors = 0;
    double seconds = 0, requestsPerSecond = 0, p99Ms = 0;
    std::vector<bool> answered;  ///< by request number: answered 200
};

/// `clients` keep-alive clients send `total` feedback requests in all (message = the request's
/// number), client c to ports[c % ports.size()] from an address of its own; a client opens a
/// new connection when the server closes one. `during(answeredSoFar)` is called now and then from
/// the caller's thread while the load runs (to restart a database in the middle of it).
template <class During>
LoadResult formLoad(const std::vector<int>& ports, int clients, int total, During during) {
    LoadResult result;
    result.answered.assign(static_cast<std::size_t>(total), false);
    std::atomic<int> next{0}, ok{0}, failed{0}, serverErrors{0};
    std::mutex mutex;
    std::vector<double> latencies;
    auto start = std::chrono::steady_clock::now();
    std::vector<std::thread> threads;
    for (int c = 0; c < clients; ++c)
        threads.emplace_back([&, c] {
            const int port = ports[static_cast<std::size_t>(c) % ports.size()];
            std::vector<double> mine;
            std::vector<int> mineOk;
            // Each client from an address of its own, as the phones it stands for would be.
            const std::string from = clientAddress(1000 + c);
            RawConnection conn(port, from);
            for (int i; (i = next++) < total;) {
                if (!conn.open()) conn = RawConnection(port, from);
                const std::string target = "/tovik/send_email.php?name=Client%20" +
                                           std::to_string(c) +
                                           "&email=c%40b.co&message=" + std::to_string(i);
                auto t0 = std::chrono::steady_clock::now();
                conn.send("GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
                auto r = conn.read(60'000);
                mine.push_back(
                    std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                        .count());
                if (r.status == 200) {
                    ++ok;
                    mineOk.push_back(i);
                } else {
                    ++failed;
                    if (r.status >= 500) ++serverErrors;
                }
                if (r.status == 0 || r.header("connection") == "close") conn.close();
            }
            std::lock_guard lock(mutex);
            latencies.insert(latencies.end(), mine.begin(), mine.end());
            for (int i : mineOk) result.answered[static_cast<std::size_t>(i)] = true;
        });
    while (next < total) {
        during(ok.load());
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    for (auto& t : threads) t.join();
    result.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    result.ok = ok;
    result.failed = failed;
    result.serverErrors = serverErrors;
    result.requestsPerSecond = total / result.seconds;
    result.p99Ms = percentile(latencies, 99);
    return result;
}

inline LoadResult formLoad(const std::vector<int>& ports, int clients, int total) {
    return formLoad(ports, clients, total, [](int) {});
}

}  // namespace backendtest
