// The two stores pass the same tests: the SQLite file and a real PostgreSQL server started in a
// temporary folder. Each keeps what it is given byte for byte, two openings of one store (two
// back-end processes) share it, and adds from many threads at once are all kept.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

#include "backend_process.hpp"
#include "stores.hpp"

using namespace backend;
using backendtest::Postgres;
using backendtest::TempDir;

namespace {

enum class Engine { sqlite, postgresql };

// Every TEST_P below runs once per engine. SetUp only settles where the store lives; a test then
// calls open() as often as it needs, and each call gives a separate Store on the same data.
class StoreTest : public ::testing::TestWithParam<Engine> {
  protected:
    void SetUp() override {
        if (GetParam() == Engine::sqlite) {
            where_ = (dir_.path / "submissions.db3").string();
            return;
        }
        pg_ = std::make_unique<Postgres>();
        // A skip in SetUp also keeps the test body from running, so no test goes on with an empty
        // where_. A machine without PostgreSQL reports a skip, not a failure.
        if (!pg_->running()) GTEST_SKIP() << "PostgreSQL: " << pg_->why();
        where_ = pg_->address();
    }
    std::unique_ptr<Store> open() {
        std::string error;
        auto store = openStore(where_, error);
        // GoogleTest's ASSERT macros need a function that returns void, so a failed opening is
        // only recorded here. The null store still reaches the caller, which has to assert on it
        // before use.
        EXPECT_TRUE(store) << error;
        return store;
    }

    TempDir dir_;
    // Stays null for SQLite. As a member of the fixture it outlives the stores a test holds as
    // locals, so the server is still there when they close.
    std::unique_ptr<Postgres> pg_;
    std::string where_;
};

// Address and time are fixed, so rows made here differ only in name and message.
Submission feedback(std::string name, std::string message) {
    return {Kind::feedback, std::move(name), "ann@example.org", std::move(message),
            "2026-03-14T10:00:00Z"};
}

}  // namespace

TEST_P(StoreTest, KeepsWhatItIsGivenAndSharesItBetweenOpenings) {
    auto first = open();
    auto second = open();  // as a second back-end process would
    ASSERT_TRUE(first && second);
    std::string error;
    // Query separators, line ends, a tab, two- and three-byte UTF-8 characters and SQL quoting in
    // one value. It would come back changed, or break the statement, if a store pasted it into SQL
    // text or cleaned it up.
    const std::string odd = "a&b=c?#\n\r\t\xC3\xA9\xE2\x9C\x93 'quoted' \"double\" ; DROP TABLE x";
    ASSERT_TRUE(first->add(feedback("Ann Lee", odd), error)) << error;
    ASSERT_TRUE(second->add({Kind::membership, "   ", "b@c.co", "", "2026-03-14T10:00:01Z"}, error))
        << error;

    std::vector<Stored> rows;
    // The list is asked of the first opening although the second row was added through the other
    // one, which proves that they share the data.
    ASSERT_TRUE(first->list(rows, error)) << error;
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].submission.kind, Kind::feedback);
    EXPECT_EQ(rows[0].submission.name, "Ann Lee");
    EXPECT_EQ(rows[0].submission.message, odd);
    EXPECT_EQ(rows[0].submission.receivedAt, "2026-03-14T10:00:00Z");
    EXPECT_EQ(rows[1].submission.kind, Kind::membership);
    EXPECT_EQ(rows[1].submission.name, "   ");
    EXPECT_LT(rows[0].id, rows[1].id);
}

TEST_P(StoreTest, KeepsEveryAddFromManyThreads) {
    auto a = open();
    auto b = open();
    ASSERT_TRUE(a && b);
    // Atomic because all sixteen threads may count a failure at the same moment.
    std::atomic<int> failed{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 16; ++t)
        threads.emplace_back([&, t] {
            // Odd threads write through a and even ones through b, eight on each. That puts
            // threads in competition both inside one Store and between two openings of the same
            // database.
            Store& store = t % 2 ? *a : *b;
            for (int i = 0; i < 50; ++i) {
                std::string error;
                if (!store.add(feedback("t" + std::to_string(t), std::to_string(i)), error))
                    ++failed;
            }
        });
    // Every thread has to be finished before the rows are counted: 16 threads with 50 adds each
    // make 800.
    for (auto& t : threads) t.join();
    EXPECT_EQ(failed, 0);
    std::vector<Stored> rows;
    std::string error;
    ASSERT_TRUE(a->list(rows, error)) << error;
    EXPECT_EQ(rows.size(), 16u * 50u);
}

TEST(Store, APostgresTableOfAnEarlierBackEndIsBroughtUpToDateAndKept) {
    Postgres pg;
    if (!pg.running()) GTEST_SKIP() << "PostgreSQL: " << pg.why();
    // The table has to exist before the first openStore, which then meets a table it did not
    // create. The row inserted here leaves out the message, so the column's default fills it.
    ASSERT_TRUE(pg.psql("postgres",
                        "CREATE TABLE submissions (id BIGSERIAL PRIMARY KEY, kind TEXT NOT NULL,"
                        " name TEXT NOT NULL, email TEXT NOT NULL, message TEXT NOT NULL DEFAULT"
                        " '', received_at TEXT NOT NULL);"
                        "INSERT INTO submissions (kind, name, email, received_at) VALUES"
                        " ('membership', 'Before', 'b@c.co', '2026-01-01T00:00:00Z')"));
    std::string error;
    auto store = openStore(pg.address(), error);
    ASSERT_TRUE(store) << error;
    // An add after the opening shows that the old table takes new rows, and the list below shows
    // that the old row survived.
    ASSERT_TRUE(store->add(feedback("After", "x"), error)) << error;
    ASSERT_TRUE(openStore(pg.address(), error)) << "a second start finds it up to date: " << error;
    std::vector<Stored> rows;
    ASSERT_TRUE(store->list(rows, error)) << error;
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].submission.name, "Before");
    EXPECT_EQ(rows[1].submission.name, "After");
}

TEST(Store, AnUnreachableDatabaseIsReportedNotStored) {
    std::string error;
    // A host that begins with a slash is a socket folder to PostgreSQL's client library, so this
    // fails on the missing folder without touching the network.
    EXPECT_FALSE(openStore("postgresql://nobody@/none?host=/nonexistent&port=1", error));
    EXPECT_FALSE(error.empty());
    // SQLite can create a missing file but not the folder it should stand in.
    EXPECT_FALSE(openStore("/nonexistent/folder/submissions.db3", error));
}

INSTANTIATE_TEST_SUITE_P(Stores, StoreTest, ::testing::Values(Engine::sqlite, Engine::postgresql),
                         [](const auto& info) {
                             // These names end the test's full name, as in
                             // Stores/StoreTest.KeepsEveryAddFromManyThreads/SQLite. They must be
                             // unique and hold only letters, digits and underscores.
                             return info.param == Engine::sqlite ? "SQLite" : "PostgreSQL";
                         });
