// Two writers on one diary at once: separate runs of the program importing different files
// into one documents folder, and a second process holding the write lock while the app saves.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/helpers/diaryExport.hpp"
#include "app/helpers/stores.hpp"
#include "calendar_fixture.hpp"
#include "sqlite_peek.hpp"

extern char** environ;

namespace fs = std::filesystem;
namespace dx = app::diaryExport;
namespace stores = app::stores;

namespace {

std::string headerLine() {
    std::string h;
    for (const auto& f : dx::header()) h += (h.empty() ? "" : ",") + f;
    return h + "\r\n";
}

// A file of moods for the first `days` days of 2100 and two daily reminders of three days,
// all the writer's own (`who`): the moods of both files share their dates.
std::string writerFile(const std::string& who, int days) {
    std::string file = headerLine();
    for (int i = 0; i < days; ++i) {
        char date[32];
        std::snprintf(date, sizeof date, "2100-%02d-%02d", 1 + i / 28, 1 + i % 28);
        file +=
            std::string("mood,") + date + (who == "a" ? ",happy," : ",sad,") + who + ",,,,,,,\r\n";
    }
    for (int r = 1; r <= 2; ++r)
        file += "reminder,2100-06-0" + std::to_string(r) + ",,,,," + who + " reminder " +
                std::to_string(r) + ",0" + std::to_string(r) + ":30,Daily,1,2100-06-0" +
                std::to_string(r + 2) + "\r\n";
    return file;
}

pid_t startImport(const fs::path& file, const fs::path& docs) {
    std::string bin = BRIVOLEN_BIN, import = "--import", path = file.string(), docsOpt = "--docs",
                dir = docs.string();
    char* argv[] = {bin.data(), import.data(), path.data(), docsOpt.data(), dir.data(), nullptr};
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    posix_spawn(&pid, bin.c_str(), &quiet, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&quiet);
    return pid;
}

int exitStatus(pid_t pid) {
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

// The schedule file's entries (its lines after the header).
size_t scheduled(const fs::path& docs) {
    std::ifstream in(docs / "scheduledNotifications.txt");
    std::string line;
    size_t lines = 0;
    while (std::getline(in, line)) lines += !line.empty();
    return lines ? lines - 1 : 0;
}

}  // namespace

TEST(DiaryWriters, TwoImportsAtOnceGiveEachDateOneMoodAndEachReminderItsGroupAndNotifications) {
    shelltest::TempDir work;
    const int days = 200;
    std::ofstream(work.path / "a.csv", std::ios::binary) << writerFile("a", days);
    std::ofstream(work.path / "b.csv", std::ios::binary) << writerFile("b", days);
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const fs::path docs = work.path / ("docs" + std::to_string(round));
        fs::create_directories(docs);
        pid_t a = startImport(work.path / "a.csv", docs);
        pid_t b = startImport(work.path / "b.csv", docs);
        ASSERT_GT(a, 0);
        ASSERT_GT(b, 0);
        EXPECT_EQ(exitStatus(a), 0);
        EXPECT_EQ(exitStatus(b), 0);

        const fs::path diary = docs / stores::calendarFile;
        // One mood a date, all from the same file (the first import in; the second keeps it).
        EXPECT_EQ(
            apptest::plain(diary,
                           "SELECT COUNT(*), COUNT(DISTINCT year || '-' || month || "
                           "'-' || day), COUNT(DISTINCT text1) FROM info WHERE "
                           "type = 'mood'"),
            std::vector<std::string>{std::to_string(days) + "|" + std::to_string(days) + "|1"});
        // Four reminders, each its own group of three days.
        EXPECT_EQ(apptest::plain(diary,
                                 "SELECT repeatId, COUNT(*), COUNT(DISTINCT text1) FROM "
                                 "info WHERE type = 'reminder' GROUP BY repeatId ORDER BY "
                                 "CAST(repeatId AS INTEGER)"),
                  (std::vector<std::string>{"1|3|1", "2|3|1", "3|3|1", "4|3|1"}));
        // And every occurrence its notification.
        EXPECT_EQ(scheduled(docs), 12u);
        if (HasFailure()) break;
    }
}

TEST(DiaryWriters, ASaveWaitsForAnotherProcessesLockInsteadOfFailing) {
    calendartest::CalendarRun run(2026, 3, 14, 10, 0);
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open((run.docs.path / stores::calendarFile).c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    // The other writer lets go while this one waits for the lock.
    std::thread release([other] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
    });
    bool saved = false;
    {
        stores::WriteLock lock(stores::calendarFile);
        saved = lock.ok() &&
                stores::insertMoodEntry(2026, 3, 14, stores::Mood::happy, "a", "b", "c") &&
                lock.commit();
    }
    release.join();
    sqlite3_close(other);
    EXPECT_TRUE(saved);
    EXPECT_EQ(apptest::plain(run.docs.path / stores::calendarFile, "SELECT COUNT(*) FROM info"),
              std::vector<std::string>{"1"});
}

TEST(DiaryWriters, AFailedStepUnderTheLockUndoesOnlyItselfAndAnEndedLockUndoesAll) {
    calendartest::CalendarRun run(2026, 3, 14, 10, 0);
    const fs::path diary = run.docs.path / stores::calendarFile;
    {
        stores::WriteLock lock(stores::calendarFile);
        ASSERT_TRUE(lock.ok());
        ASSERT_TRUE(stores::insertMoodEntry(2026, 3, 1, stores::Mood::happy, "kept", "", ""));
        // A group save that fails part-way (a step inside the lock) leaves the mood in.
        {
            stores::Connection db(stores::calendarFile);
            ASSERT_TRUE(db.begin());
            db.exec("DELETE FROM info");
        }  // ended without its commit
        EXPECT_TRUE(lock.commit());
    }
    EXPECT_EQ(apptest::plain(diary, "SELECT text1 FROM info"), std::vector<std::string>{"kept"});
    {
        stores::WriteLock lock(stores::calendarFile);
        ASSERT_TRUE(stores::insertMoodEntry(2026, 3, 2, stores::Mood::happy, "gone", "", ""));
    }  // ended without a commit
    EXPECT_EQ(apptest::plain(diary, "SELECT text1 FROM info"), std::vector<std::string>{"kept"});
}

TEST(DiaryWriters, TheCommandPrintsItsResultsOnStandardOutputAndItsLogOnStandardError) {
    shelltest::TempDir work;
    // A reminder long past (the log says it is not scheduled) and a line whose mood is a
    // terminal command.
    std::ofstream(work.path / "in.csv", std::ios::binary)
        << headerLine() << "reminder,2001-01-01,,,,,Walk,08:30,Daily,1,2001-01-02\r\n"
        << "mood,2026-03-01,\x1b[2J,,,,,,,,\r\n";
    const fs::path out = work.path / "out.txt", err = work.path / "err.txt";
    const std::string command = std::string("'") + BRIVOLEN_BIN + "' --import '" +
                                (work.path / "in.csv").string() + "' --docs '" +
                                (work.path / "docs").string() + "' --skip-bad >'" + out.string() +
                                "' 2>'" + err.string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::stringstream stdoutText, stderrText;
    stdoutText << std::ifstream(out).rdbuf();
    stderrText << std::ifstream(err).rdbuf();
    EXPECT_EQ(stdoutText.str(),
              "line 3: \"\\x1b[2J\" is not a mood (happy, so-so or sad)\n"
              "added 1, already there 0, kept 0, bad 1\n");
    EXPECT_NE(stderrText.str().find("TIME WAS IN THE PAST"), std::string::npos) << stderrText.str();
}
