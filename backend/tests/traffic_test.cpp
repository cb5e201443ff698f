// The back end under the traffic a public server meets, on loopback and bounded in time: slow
// and idle clients, too many connections from one address, several back ends started at once on
// one database, a database restart in the middle of a load, pipelined and hostile requests, and
// a stop while a download is under way.
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <fstream>
#include <memory>
#include <set>

#include "backend_process.hpp"
#include "load.hpp"
#include "stores.hpp"

using namespace backendtest;
using namespace std::chrono_literals;

namespace {

std::vector<backend::Stored> stored(const std::string& database) {
    std::string error;
    auto store = backend::openStore(database, error);
    std::vector<backend::Stored> rows;
    if (store) store->list(rows, error);
    return rows;
}

// Every request answered 200 is stored, exactly once.
void expectStoredOnce(const std::string& database, const LoadResult& load) {
    auto rows = stored(database);
    EXPECT_EQ(rows.size(), static_cast<std::size_t>(load.ok)) << "none answered 200 is lost";
    std::vector<int> times(load.answered.size(), 0);
    for (const auto& r : rows) times.at(std::stoul(r.submission.message))++;
    for (std::size_t i = 0; i < times.size(); ++i)
        if (times[i] != (load.answered[i] ? 1 : 0)) {
            ADD_FAILURE() << "request " << i << " stored " << times[i] << " times";
            break;
        }
}

const std::vector<std::string> unlimited = {"--rate",  "100000000",    "--burst",
                                            "1000000", "--access-log", ""};

}  // namespace

TEST(BackendTraffic, SlowAndIdleClientsDoNotHoldUpANormalOne) {
    TempDir dir;
    Backend server((dir.path / "s.db3").string(),
                   {"--head-timeout", "2", "--access-log", "", "--per-address", "64"});
    ASSERT_TRUE(server.up());
    normalClient(server.port(), 20);  // warm up
    const double alone = percentile(normalClient(server.port(), 300), 99);

    // 1,000 connections from 20 addresses (50 each, under the cap of 64): half send nothing and
    // connect again when dropped, half send their head a byte every half second.
    SlowClients slow(server.port(), 500, 500, 20);
    ASSERT_EQ(slow.opened(), 1000);
    std::this_thread::sleep_for(200ms);
    const double held = percentile(normalClient(server.port(), 300), 99);
    // At two seconds every one of them meets the head's deadline and is dropped; they all
    // connect again at once.
    std::this_thread::sleep_for(2200ms);
    const double reconnecting = percentile(normalClient(server.port(), 300), 99);
    std::printf(
        "normal client p99: %.2f ms alone, %.2f ms beside 1000 slow connections, "
        "%.2f ms as they reconnect\n",
        alone, held, reconnecting);
    // A normal client held up by the slow ones would wait for their head deadline (2 s) before
    // its turn; how close it stays to its time alone is a figure of bench/backend_load, not a
    // test's, since a loaded machine (or a sanitizer build) moves it.
    for (double p99 : {held, reconnecting}) EXPECT_LT(p99, 1000.0);
    EXPECT_GE(slow.tricklersDropped(), 500) << "a head sent a byte at a time meets its deadline";
    EXPECT_GE(slow.idleDropped(), 500) << "a connection that sends nothing meets it too";
}

TEST(BackendTraffic, ConnectionsAreCappedPerAddressAndInAll) {
    TempDir dir;
    Backend server((dir.path / "s.db3").string(),
                   {"--per-address", "3", "--max-connections", "5", "--access-log", ""});
    ASSERT_TRUE(server.up());
    auto served = [&](RawConnection& c) {
        c.send("GET / HTTP/1.1\r\nHost: x\r\n\r\n");
        return c.read().status;
    };
    std::vector<RawConnection> first;
    for (int i = 0; i < 3; ++i) {
        first.emplace_back(server.port(), "127.1.0.1");
        ASSERT_EQ(served(first.back()), 200) << i;
    }
    RawConnection fourth(server.port(), "127.1.0.1");
    auto refused = fourth.read();
    EXPECT_EQ(refused.status, 503) << "a fourth from one address";
    EXPECT_EQ(refused.header("retry-after"), "5");
    EXPECT_TRUE(fourth.closedWithin(1000));

    RawConnection other1(server.port(), "127.1.0.2"), other2(server.port(), "127.1.0.2");
    EXPECT_EQ(served(other1), 200) << "another address has its own share";
    EXPECT_EQ(served(other2), 200);
    RawConnection sixth(server.port(), "127.1.0.3");
    EXPECT_EQ(sixth.read().status, 503) << "five in all";

    first[0].close();
    std::this_thread::sleep_for(100ms);
    RawConnection again(server.port(), "127.1.0.1");
    EXPECT_EQ(served(again), 200) << "a closed connection frees its place";
}

TEST(BackendTraffic, BehindAProxyTheForwardedClientIsHeldToTheRate) {
    TempDir dir;
    Backend server((dir.path / "s.db3").string(), {"--behind-proxy", "127.1.0.9", "--per-address",
                                                   "2", "--burst", "1", "--access-log", ""});
    ASSERT_TRUE(server.up());
    auto form = [&](const std::string& from, const std::string& forwarded) {
        RawConnection c(server.port(), from);
        c.send(
            "GET /tovik/register.php?name=Ann&email=a%40b.co HTTP/1.1\r\nHost: x\r\n"
            "X-Forwarded-For: " +
            forwarded + "\r\n\r\n");
        return c.read().status;
    };
    std::vector<RawConnection> proxy;
    for (int i = 0; i < 4; ++i) {
        proxy.emplace_back(server.port(), "127.1.0.9");
        proxy.back().send("GET / HTTP/1.1\r\nHost: x\r\n\r\n");
        EXPECT_EQ(proxy.back().read().status, 200) << "the proxy is not capped per address";
    }
    EXPECT_EQ(form("127.1.0.9", "10.0.0.1"), 200);
    EXPECT_EQ(form("127.1.0.9", "10.0.0.1"), 429) << "the forwarded client's budget is spent";
    EXPECT_EQ(form("127.1.0.9", "10.0.0.1, 10.0.0.2"), 200) << "the proxy's own entry counts";
    // Anyone else's X-Forwarded-For is their own say, and ignored.
    EXPECT_EQ(form("127.1.0.3", "10.0.0.7"), 200);
    EXPECT_EQ(form("127.1.0.3", "10.0.0.8"), 429);
}

TEST(BackendTraffic, FourBackEndsStartTogetherOnAFreshDatabaseAndShareALoad) {
    Postgres pg;
    if (!pg.running()) GTEST_SKIP() << "PostgreSQL: " << pg.why();
    std::vector<std::unique_ptr<Backend>> backends;
    std::string database;
    for (int round = 0; round < 10; ++round) {
        database = pg.createDatabase("fresh" + std::to_string(round));
        ASSERT_FALSE(database.empty());
        backends.clear();
        for (int i = 0; i < 4; ++i)
            backends.push_back(std::make_unique<Backend>(database, unlimited, false));
        for (auto& b : backends)
            ASSERT_TRUE(b->waitUp(30)) << "round " << round << ":\n" << b->process().output();
    }
    std::vector<int> ports;
    for (auto& b : backends) ports.push_back(b->port());
    LoadResult load = formLoad(ports, 64, 10000);
    std::printf(
        "PostgreSQL, 4 back ends, 64 clients: %d of 10000 answered 200, %.0f requests "
        "a second, p99 %.1f ms\n",
        load.ok, load.requestsPerSecond, load.p99Ms);
    EXPECT_EQ(load.ok, 10000);
    expectStoredOnce(database, load);
}

TEST(BackendTraffic, APostgresRestartInTheMiddleOfALoadCostsNoRequest) {
    Postgres pg;
    if (!pg.running()) GTEST_SKIP() << "PostgreSQL: " << pg.why();
    Backend a(pg.address(), unlimited), b(pg.address(), unlimited);
    ASSERT_TRUE(a.up() && b.up());
    bool restarted = false;
    LoadResult load = formLoad({a.port(), b.port()}, 32, 4000, [&](int answered) {
        if (!restarted && answered >= 1000) restarted = pg.restart();
    });
    ASSERT_TRUE(restarted);
    EXPECT_EQ(load.serverErrors, 0);
    EXPECT_EQ(load.ok, 4000);
    expectStoredOnce(pg.address(), load);

    EXPECT_EQ(rawGet(a.port(), "/healthz").status, 200);
    ASSERT_TRUE(pg.stopServer());
    auto down = rawGet(a.port(), "/healthz");
    EXPECT_EQ(down.status, 503);
    EXPECT_EQ(down.body, "The store does not answer");
    ASSERT_TRUE(pg.startServer());
    EXPECT_EQ(rawGet(a.port(), "/healthz").status, 200) << "and again once it is back";
}

TEST(BackendTraffic, ManyClientsWithSQLiteOnTwoBackEnds) {
    TempDir dir;
    const std::string db = (dir.path / "s.db3").string();
    Backend a(db, unlimited), b(db, unlimited);
    ASSERT_TRUE(a.up() && b.up());
    LoadResult load = formLoad({a.port(), b.port()}, 64, 3000);
    std::printf("SQLite, 2 back ends, 64 clients: %.0f requests a second, p99 %.1f ms\n",
                load.requestsPerSecond, load.p99Ms);
    EXPECT_EQ(load.ok, 3000);
    expectStoredOnce(db, load);
}

TEST(BackendHttp, PipelinedRequestsAreAnsweredInOrderAndTheLimitSaysWhenToRetry) {
    TempDir dir;
    const std::string db = (dir.path / "s.db3").string(), log = (dir.path / "access.log").string();
    Backend server(db, {"--burst", "3", "--rate", "1", "--access-log", log});
    ASSERT_TRUE(server.up());
    auto get = [](const std::string& target, const char* extra = "") {
        return "GET " + target + " HTTP/1.1\r\nHost: x\r\n" + extra + "\r\n";
    };
    RawConnection c(server.port());
    c.send(get("/tovik/register.php?name=A%zz&email=a%40b.co") +
           get("/tovik/register.php?name=Ann&email=ann%40b.co") +
           get("/tovik/register.php?name=Bo&email=bo%40b.co") + get("/"));
    auto bad = c.read(), ann = c.read(), bo = c.read(), page = c.read();
    EXPECT_EQ(bad.status, 400);
    EXPECT_EQ(bad.body, "malformed percent-encoding in name");
    EXPECT_EQ(ann.status, 200);
    EXPECT_EQ(bo.status, 200);
    EXPECT_EQ(page.status, 200);
    EXPECT_NE(page.body.find("About our trust"), std::string::npos);
    auto rows = stored(db);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].submission.name, "Ann");
    EXPECT_EQ(rows[1].submission.name, "Bo");

    // The budget of three is spent (the refused one counts): the next waits a minute.
    c.send(get("/tovik/register.php?name=Cy&email=cy%40b.co"));
    auto limited = c.read();
    EXPECT_EQ(limited.status, 429);
    const int retry = std::atoi(limited.header("retry-after").c_str());
    EXPECT_GE(retry, 55);
    EXPECT_LE(retry, 60);
    c.send(get("/"));
    EXPECT_EQ(c.read().status, 200) << "the page is outside the forms' budget";

    // A request that asks to close is the last one answered on its connection.
    RawConnection closing(server.port());
    closing.send(get("/", "Connection: close\r\n") + get("/"));
    EXPECT_EQ(closing.read().status, 200);
    EXPECT_EQ(closing.read(1000).status, 0);

    // Hostile heads are refused with a reason, and the server stays up.
    EXPECT_EQ(rawGet(server.port(), "/" + std::string(40000, 'a')).status, 414);
    RawConnection garbage(server.port());
    garbage.send("\x16\x03\x01 not http\r\n\r\n");
    EXPECT_EQ(garbage.read().status, 400);
    RawConnection post(server.port());
    post.send("POST /tovik/register.php HTTP/1.1\r\nHost: x\r\nContent-Length: 3\r\n\r\nabc");
    EXPECT_EQ(post.read().status, 405);
    EXPECT_EQ(rawGet(server.port(), "/healthz").status, 200);

    // One line a request, none holding what a person sent.
    server.stop();
    std::ifstream in(log);
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(std::count(all.begin(), all.end(), '\n'), 11) << all;
    for (const char* personal : {"Ann", "ann%40", "Bo", "name=", "127.0.0.1"})
        EXPECT_EQ(all.find(personal), std::string::npos) << personal << " in:\n" << all;
    EXPECT_NE(all.find(" GET /tovik/register.php 429 "), std::string::npos) << all;
}

TEST(BackendHttp, AStopLetsTheDownloadUnderWayFinishAndTakesNoNewConnection) {
    TempDir dir;
    const fs::path site = dir.path / "site";
    fs::create_directories(site);
    const std::size_t size = 16 << 20;
    std::ofstream(site / "brivolen.data", std::ios::binary) << std::string(size, 'd');
    std::ofstream(site / "index.html") << "page";
    Backend server((dir.path / "s.db3").string(), {"--web", site.string(), "--access-log", ""});
    ASSERT_TRUE(server.up());

    // A small receive buffer keeps most of the file on the server's side until it is read.
    int small = 32 * 1024;
    RawConnection download(server.port());
    ::setsockopt(download.fd(), SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    RawConnection idle(server.port());
    idle.send("GET / HTTP/1.1\r\nHost: x\r\n\r\n");
    ASSERT_EQ(idle.read().status, 200);
    download.send("GET /brivolen.data HTTP/1.1\r\nHost: x\r\n\r\n");
    std::this_thread::sleep_for(300ms);

    server.process().signal(SIGTERM);
    EXPECT_TRUE(idle.closedWithin(2000)) << "a connection between requests is closed";
    std::this_thread::sleep_for(200ms);
    EXPECT_FALSE(RawConnection(server.port()).open()) << "no new connection is taken";
    auto r = download.read(20000);
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body.size(), size) << "the download under way finishes";
    EXPECT_EQ(server.process().wait(), 0);
}
