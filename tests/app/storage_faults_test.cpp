// The app under random touches while its storage misbehaves: databases that are garbage, a
// folder where a database should be, files locked by another program, files deleted while the
// app runs, and rows holding values no screen wrote. The app must keep showing a screen and
// leave nothing running behind its screens (the soak's own checks, sanitizers included), and a
// file it cannot read is never overwritten.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fstream>
#include <sstream>

#include "app/App.hpp"
#include "app/helpers/stores.hpp"
#include "engine/host/headless/Soak.hpp"
#include "shell_fixture.hpp"
#include "sqlite_peek.hpp"

namespace fs = std::filesystem;
namespace stores = app::stores;

namespace {

const char* const dbFiles[] = {stores::appInfoFile, stores::calendarFile, stores::highScoreFile};

std::string bytesOf(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void exec(const fs::path& file, const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    char* err = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err), SQLITE_OK) << (err ? err : "");
    sqlite3_free(err);
    sqlite3_close(db);
}

// The tables as the app makes them at its first start.
void makeTables(const fs::path& docs) {
    shelltest::AppRun first(docs);
    first.host->advance(100);
}

// A short soak on `docs` with only the engine's checks: the app's own checks would (rightly)
// report the faults these tests make on purpose. Returns the soak's failures as its exit.
int soak(const fs::path& docs, const std::string& device,
         std::function<void(long)> beforeEvent = {}) {
    auto profile = *engine::system::presetProfile(device);
    profile.documentsDir = docs.string();
    return engine::host::headless::runSoak(
        {.device = profile,
         .startEpoch = engine::system::System::timeOf(shelltest::march14()),
         .seed = 9,
         .events = 1000,
         .start =
             [](engine::Engine& e, const engine::host::Settings& s) {
                 app::start(e, s);
                 e.consistencyChecks.clear();
             },
         .settings = {},
         .beforeEvent = std::move(beforeEvent)});
}

}  // namespace

TEST(StorageFaults, UnreadableDatabasesAreNeverOverwritten) {
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> make;
    };
    const std::vector<Case> cases = {
        {"garbage",
         [](const fs::path& f) {
             std::ofstream(f, std::ios::binary) << std::string(3000, 'x') << "not a database";
         }},
        {"truncated header",
         [](const fs::path& f) { std::ofstream(f, std::ios::binary) << "SQLite format 3"; }},
        {"a folder", [](const fs::path& f) { fs::create_directory(f); }},
    };
    for (const auto& c : cases) {
        for (const char* file : dbFiles) {
            SCOPED_TRACE(std::string(c.name) + " " + file);
            shelltest::TempDir docs;
            c.make(docs.path / file);
            std::string before =
                fs::is_directory(docs.path / file) ? "" : bytesOf(docs.path / file);
            EXPECT_EQ(soak(docs.path, "phone"), 0);
            if (!before.empty()) {
                EXPECT_EQ(bytesOf(docs.path / file), before);
            }
        }
    }
}

TEST(StorageFaults, LockedAndDeletedWhileRunning) {
    {
        SCOPED_TRACE("locked by another program for the whole run");
        shelltest::TempDir docs;
        makeTables(docs.path);
        std::vector<sqlite3*> locks;
        for (const char* file : dbFiles) {
            sqlite3* db = nullptr;
            ASSERT_EQ(sqlite3_open((docs.path / file).c_str(), &db), SQLITE_OK);
            ASSERT_EQ(sqlite3_exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
            locks.push_back(db);
        }
        EXPECT_EQ(soak(docs.path, "phone"), 0);
        for (auto* db : locks) sqlite3_close(db);
        EXPECT_EQ(apptest::plain(docs.path / stores::appInfoFile, "SELECT COUNT(*) FROM info"),
                  std::vector<std::string>{"1"});
    }
    {
        SCOPED_TRACE("deleted while the app runs");
        shelltest::TempDir docs;
        EXPECT_EQ(soak(docs.path, "tablet",
                       [&](long event) {
                           if (event % 300 != 0) return;
                           for (const char* file : dbFiles) fs::remove(docs.path / file);
                       }),
                  0);
    }
}

TEST(StorageFaults, RowsNoScreenWrote) {
    for (const char* device : {"phone", "tablet"}) {
        SCOPED_TRACE(device);
        shelltest::TempDir docs;
        makeTables(docs.path);
        // Texts where numbers belong, numbers stored as integers and reals, out-of-range
        // indices, empty and NULL columns, and a mood of 7.
        exec(docs.path / stores::calendarFile,
             "INSERT INTO info (year, month, day, time, type, mood, text1, text2, text3, sound, "
             "curRepeat, repeatId, notificationId) VALUES "
             "('2026', 'abc', '14', '', 'reminder', '1', 'a', '', '', '99', '2', '5', '1'),"
             "('2026', '3', '14', '0', 'mood', '7', NULL, NULL, NULL, NULL, NULL, NULL, NULL),"
             "(NULL, NULL, NULL, NULL, 'reminder', NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL),"
             "(NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL),"
             "('2026', '3', '15', '25:99', 'reminder', '1', 'b', '', '', '-1', '9', '6', '1'),"
             "(2026, 3, 16, '06:30', 'reminder', 1, 'c', '', '', 1, 1, 7, 1),"
             "(2026.0, 3.0, 17.5, '6', 'reminder', '', 'd', '', '', '0', '0', '8', ''),"
             "('99999999999', '3', '14', '0', 'mood', '-3', '', '', '', '', '', '1', '1'),"
             "('2026', '2', '31', 'x', 'mood', 'abc', 'e', 'f', 'g', '', '', '1', '1');");
        exec(docs.path / stores::appInfoFile,
             "UPDATE info SET tutorial = NULL, volume = 'abc', song = '99', rate = '', info = 7");
        exec(docs.path / stores::highScoreFile,
             "INSERT INTO Score (score, date, run) VALUES ('x', NULL, ''), (1e30, '', NULL)");
        EXPECT_EQ(soak(docs.path, device), 0);
    }
}
