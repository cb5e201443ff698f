// brivolen-backend itself on a loopback port: its answers, its limits and its list for the staff.
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>

#include "backend_process.hpp"
#include "stores.hpp"

using backendtest::Backend;
using backendtest::TempDir;

namespace {

struct Reply {
    int status = 0;  // 0: no answer
    std::string body;
};

// Each call makes its own client. A request that gets no answer comes back as the default Reply,
// status 0 and an empty body, so a dead server shows up as a failed comparison in the caller, not
// as a read through an empty result.
Reply get(int port, const std::string& path) {
    httplib::Client client("127.0.0.1", port);
    client.set_connection_timeout(5);
    auto r = client.Get(path.c_str());
    if (!r) return {};
    return {r->status, r->body};
}

// Reads the database directly through the store, since the back end has no route for it, and can
// do so while the server runs. A store that can't be opened gives an empty list, so callers should
// compare the size with a number above zero.
std::vector<backend::Stored> stored(const std::string& database) {
    std::string error;
    auto store = backend::openStore(database, error);
    std::vector<backend::Stored> rows;
    if (store) store->list(rows, error);
    return rows;
}

}  // namespace

TEST(Backend, AnswersOkOrAReasonAndServesTheTrustsPage) {
    TempDir dir;
    const std::string db = (dir.path / "s.db3").string();
    Backend server(db);
    ASSERT_TRUE(server.up());
    const int port = server.port();

    auto ok = get(port, "/tovik/register.php?name=Ann%20Lee&email=ann%40example.org");
    EXPECT_EQ(ok.status, 200);
    EXPECT_EQ(ok.body, "OK");
    auto bad = get(port, "/tovik/register.php?name=Ann&email=ann");
    EXPECT_EQ(bad.status, 400);
    EXPECT_EQ(bad.body, "email not valid");
    EXPECT_EQ(get(port, "/tovik/send_email.php?name=Ann&email=a%40b.co").status, 400);
    // A route pattern with an unescaped dot would match any character there, and the X would pass
    // for it.
    EXPECT_EQ(get(port, "/tovik/registerXphp?name=Ann&email=a%40b.co").status, 404)
        << "the endpoint's dot is a dot";
    EXPECT_EQ(get(port, "/tovik/list").status, 404) << "no route reads the submissions";

    auto page = get(port, "/");
    EXPECT_EQ(page.status, 200);
    EXPECT_NE(page.body.find("<h1>About our trust</h1>"), std::string::npos);

    // The over-long value is refused and the back end stays up.
    std::string longName(backend::maxName + 1, 'x');
    EXPECT_EQ(get(port, "/tovik/register.php?name=" + longName + "&email=a%40b.co").body,
              "name too long");
    // Here the request target as a whole is over the server's limit, so the answer is 414 and not
    // one of the form's reasons.
    EXPECT_EQ(get(port, "/tovik/register.php?name=" + std::string(40000, 'x')).status, 414);
    EXPECT_EQ(get(port, "/tovik/register.php?name=Bo&email=bo%40b.co").status, 200);

    // Only the two forms answered 200 are rows, in the order they were sent; the refused ones in
    // between left nothing behind.
    auto rows = stored(db);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].submission.name, "Ann Lee");
    EXPECT_EQ(rows[1].submission.name, "Bo");
    // The 17 characters compared are exactly the length of the expected prefix.
    EXPECT_EQ(server.stop().substr(0, 17), "brivolen-backend:");
}

TEST(Backend, AFloodFromOneAddressIsHeldBackAndTheBackEndStaysUp) {
    TempDir dir;
    const std::string db = (dir.path / "s.db3").string();
    // The rate is per minute: 60 is one new token a second, on top of the 5 the bucket starts
    // with.
    Backend server(db, {"--rate", "60", "--burst", "5"});
    ASSERT_TRUE(server.up());
    int okCount = 0, limited = 0;
    for (int i = 0; i < 40; ++i) {
        auto r = get(server.port(),
                     "/tovik/register.php?name=N" + std::to_string(i) + "&email=n%40b.co");
        if (r.status == 200) ++okCount;
        if (r.status == 429) ++limited;
    }
    EXPECT_GE(okCount, 5);
    EXPECT_LE(okCount, 7) << "a burst of 5, and at most a token or two more while it ran";
    // Any other status, including the 0 of a request without an answer, would make the sum fall
    // short of 40.
    EXPECT_EQ(okCount + limited, 40);
    EXPECT_EQ(stored(db).size(), static_cast<size_t>(okCount));
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    EXPECT_EQ(get(server.port(), "/").status, 200) << "a second later the address may send again";
}

TEST(Backend, ListsTheSubmissionsAsCsvOnThisMachine) {
    TempDir dir;
    const std::string db = (dir.path / "s.db3").string();
    {
        // The block ends the server's life before the listing starts, so the rows are read by a
        // separate process from the file alone.
        Backend server(db);
        ASSERT_TRUE(server.up());
        ASSERT_EQ(get(server.port(),
                      "/tovik/send_email.php?name=Ann&email=a%40b.co&message=Hello%2C%0Aworld")
                      .status,
                  200);
    }
    backendtest::Process list({BRIVOLEN_BACKEND_BIN, "--list", "--database", db});
    EXPECT_NE(list.waitForLine("^id,kind,received_at,name,email,message").size(), 0u);
    // The message holds a line break, so its record spans two lines of output and this one stops
    // after "Hello,". The quote opened before it shows the field was quoted.
    std::string row = list.waitForLine("^1,feedback,");
    EXPECT_NE(row.find(",Ann,a@b.co,\"Hello,"), std::string::npos) << row;
    EXPECT_EQ(list.wait(), 0);
}
