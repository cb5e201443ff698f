// Reachability reports: driven by the test in the headless host, probed for real on the desktop.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <thread>
#include <vector>

#include "engine/core/Log.hpp"
#include "engine/core/PostQueue.hpp"
#include "engine/net/desktop/DesktopReachability.hpp"
#include "engine/net/null/NullReachability.hpp"
#include "queue_wait.hpp"

using namespace std::chrono_literals;
using engine::core::PostQueue;
using engine::net::desktop::DesktopReachability;
using engine::net::null::NullReachability;

namespace {

// A socket on an ephemeral port of 127.0.0.1; listening or, when closed early, refusing.
class LocalPort {
  public:
    explicit LocalPort(bool listening) {
        // The address below leaves the port at 0, so the kernel picks a free one at bind().
        // getsockname() then reads back which one it was.
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        socklen_t length = sizeof address;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        if (listening) {
            ::listen(fd_, 8);
        } else {
            ::close(fd_);
            // Marks the descriptor as closed, so the destructor doesn't close the same number
            // again after something else in the process has been given it. The port number is kept
            // for port().
            fd_ = -1;
        }
    }
    ~LocalPort() {
        if (fd_ >= 0) ::close(fd_);
    }
    long port() const { return port_; }

  private:
    int fd_ = -1;
    long port_ = 0;
};

using enginetest::drainUntil;

}  // namespace

TEST(NullReachability, TestDrivesEveryWatchUntilItIsCancelled) {
    NullReachability reachability;
    EXPECT_TRUE(reachability.canDetectChanges());
    std::vector<bool> first, second;
    auto a = reachability.watch("www.example.org", [&](bool r) { first.push_back(r); });
    auto b = reachability.watch("other.example.org", [&](bool r) { second.push_back(r); });
    // Registering a watch reports nothing by itself; the first report comes with the first
    // setReachable().
    EXPECT_TRUE(first.empty());

    reachability.setReachable(false);
    // Cancelled between the two changes, so the first watch sees just false while the second sees
    // false and then true.
    a.cancel();
    EXPECT_FALSE(a.isValid());
    reachability.setReachable(true);

    EXPECT_EQ(first, std::vector<bool>{false});
    EXPECT_EQ(second, (std::vector<bool>{false, true}));
    EXPECT_TRUE(b.isValid());
}

TEST(DesktopReachability, ProbesTheHostAtStartAndOnRefresh) {
    // setLogSink() returns the sink it replaces. An empty one silences the log during the probes,
    // and the old one is put back at the end.
    auto quiet = engine::core::setLogSink({});
    LocalPort open(true), closed(false);
    struct Case {
        const char* host;
        long port;
        bool reachable;
    };
    // The last case uses the open port, so its failure must come from the malformed host text and
    // not from a refused connection.
    const Case cases[] = {
        {"127.0.0.1", open.port(), true},
        {"127.0.0.1", closed.port(), false},
        {"127.0.0.1/../x@evil", open.port(), false},
    };
    for (const auto& c : cases) {
        PostQueue queue;
        DesktopReachability reachability(queue, {.port = c.port, .timeoutMs = 2'000});
        EXPECT_FALSE(reachability.canDetectChanges());
        std::vector<bool> reports;
        auto watch = reachability.watch(c.host, [&](bool r) { reports.push_back(r); });
        // Reports arrive through the queue, so none can be seen before it is drained.
        EXPECT_TRUE(reports.empty());
        ASSERT_TRUE(drainUntil(queue, [&] { return reports.size() == 1; })) << c.host;
        // A refresh probes again and reports even when the result is the same, hence two equal
        // entries.
        reachability.refresh();
        ASSERT_TRUE(drainUntil(queue, [&] { return reports.size() == 2; })) << c.host;
        EXPECT_EQ(reports, std::vector<bool>(2, c.reachable)) << c.host << ":" << c.port;
    }
    engine::core::setLogSink(quiet);
}
