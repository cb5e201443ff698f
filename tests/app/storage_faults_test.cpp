// The app under random touches while its storage misbehaves: databases that are garbage, a
// folder where a database should be, files locked by another program, files deleted while the
// app runs, and rows holding values no screen wrote. The app must keep showing a screen and
// leave nothing running behind its screens (the soak's own checks, sanitizers included), and a
// file it cannot read is never overwritten.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>

#include "app/App.hpp"
#include "app/helpers/calendarReminders.hpp"
#include "app/helpers/consistency.hpp"
#include "app/helpers/stores.hpp"
#include "engine/host/headless/Soak.hpp"
#include "shell_fixture.hpp"
#include "sqlite_peek.hpp"
#include "wellbeing_fixture.hpp"

namespace col = app::stores::col;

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

namespace {

// A disk that fills up on demand, with files that cannot be written: an SQLite file system over
// the default one whose writes fail with SQLITE_FULL while `full` is set, and which opens the
// databases named in `readOnly` as SQLite opens a file whose mode forbids writing (read only,
// and saying so), which the tests cannot make with file modes since they may run as root.
// Registered as the default for this process, so the app's own connections go through it.
struct Disk {
    static inline bool full = false;
    static inline std::set<std::string> readOnly;
    static inline sqlite3_vfs* real = nullptr;
    static inline sqlite3_vfs vfs{};
    static inline sqlite3_io_methods methods{};

    struct File {
        sqlite3_file base;
        sqlite3_file* inner() { return reinterpret_cast<sqlite3_file*>(this + 1); }
    };
    static sqlite3_file* inner(sqlite3_file* f) { return reinterpret_cast<File*>(f)->inner(); }
    // The real file's own methods: SQLite gives a journal other ones than its database.
    static const sqlite3_io_methods* in(sqlite3_file* f) { return inner(f)->pMethods; }

    static void install() {
        if (real) return;
        real = sqlite3_vfs_find(nullptr);
        vfs = *real;
        vfs.zName = "brivolen-test-disk";
        vfs.szOsFile = static_cast<int>(sizeof(File)) + real->szOsFile;
        vfs.xOpen = [](sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags,
                       int* outFlags) {
            bool locked = name && (flags & SQLITE_OPEN_MAIN_DB) &&
                          readOnly.count(fs::path(name).filename().string());
            if (locked)
                flags =
                    (flags & ~(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)) | SQLITE_OPEN_READONLY;
            int rc = real->xOpen(real, name, inner(f), flags, outFlags);
            if (rc == SQLITE_OK && locked && outFlags)
                *outFlags = (*outFlags & ~SQLITE_OPEN_READWRITE) | SQLITE_OPEN_READONLY;
            if (rc != SQLITE_OK) {
                f->pMethods = nullptr;
                return rc;
            }
            if (!methods.iVersion) makeMethods(*inner(f)->pMethods);
            f->pMethods = &methods;
            return SQLITE_OK;
        };
        sqlite3_vfs_register(&vfs, 1);
    }

    // The forwarders, made once from the first file's version and reaching each file's own.
    static void makeMethods(const sqlite3_io_methods& m) {
        methods = m;
        methods.iVersion = std::min(m.iVersion, 2);  // no memory-mapped fetches
        methods.xClose = [](sqlite3_file* f) { return in(f)->xClose(inner(f)); };
        methods.xRead = [](sqlite3_file* f, void* p, int n, sqlite3_int64 o) {
            return in(f)->xRead(inner(f), p, n, o);
        };
        methods.xWrite = [](sqlite3_file* f, const void* p, int n, sqlite3_int64 o) {
            return full ? SQLITE_FULL : in(f)->xWrite(inner(f), p, n, o);
        };
        methods.xTruncate = [](sqlite3_file* f, sqlite3_int64 s) {
            return in(f)->xTruncate(inner(f), s);
        };
        methods.xSync = [](sqlite3_file* f, int flags) { return in(f)->xSync(inner(f), flags); };
        methods.xFileSize = [](sqlite3_file* f, sqlite3_int64* s) {
            return in(f)->xFileSize(inner(f), s);
        };
        methods.xLock = [](sqlite3_file* f, int l) { return in(f)->xLock(inner(f), l); };
        methods.xUnlock = [](sqlite3_file* f, int l) { return in(f)->xUnlock(inner(f), l); };
        methods.xCheckReservedLock = [](sqlite3_file* f, int* r) {
            return in(f)->xCheckReservedLock(inner(f), r);
        };
        methods.xFileControl = [](sqlite3_file* f, int op, void* a) {
            return in(f)->xFileControl(inner(f), op, a);
        };
        methods.xSectorSize = [](sqlite3_file* f) { return in(f)->xSectorSize(inner(f)); };
        methods.xDeviceCharacteristics = [](sqlite3_file* f) {
            return in(f)->xDeviceCharacteristics(inner(f));
        };
        methods.xShmMap = [](sqlite3_file* f, int i, int s, int e, void volatile** p) {
            return in(f)->xShmMap(inner(f), i, s, e, p);
        };
        methods.xShmLock = [](sqlite3_file* f, int o, int n, int fl) {
            return in(f)->xShmLock(inner(f), o, n, fl);
        };
        methods.xShmBarrier = [](sqlite3_file* f) { in(f)->xShmBarrier(inner(f)); };
        methods.xShmUnmap = [](sqlite3_file* f, int d) { return in(f)->xShmUnmap(inner(f), d); };
        methods.xFetch = nullptr;
        methods.xUnfetch = nullptr;
    }
};

}  // namespace

TEST(StorageFaults, AFullDiskRefusesSavesWholeAndTellsTheUser) {
    Disk::install();
    shelltest::TempDir docs;
    wellbeingtest::MoodRun run(docs.path);
    run.host->advance(100);
    ASSERT_EQ(app::calendar::saveReminder(
                  run.engine(),
                  {.day = {2026, 3, 20}, .text = "Walk", .repeat = app::stores::Repeat::daily},
                  std::nullopt)
                  .outcome,
              app::calendar::SaveOutcome::saved);
    auto diary = [&] {
        return apptest::plain(docs.path / stores::calendarFile, "SELECT * FROM info");
    };
    const auto before = diary();

    Disk::full = true;
    run.open();
    run.answer(1, "A day to remember");
    EXPECT_EQ(run.save(), "Not Saved");
    using app::calendar::SaveOutcome;
    EXPECT_EQ(app::calendar::saveReminder(run.engine(), {.day = {2026, 3, 21}, .text = "New"},
                                          std::nullopt)
                  .outcome,
              SaveOutcome::notSaved);
    auto group = stores::toWholeNumber(stores::readCalendar()->front()[col::repeatId]);
    ASSERT_TRUE(group);
    EXPECT_EQ(
        app::calendar::saveReminder(run.engine(), {.day = {2026, 3, 22}, .text = "Edited"}, group)
            .outcome,
        SaveOutcome::notSaved);
    Disk::full = false;

    EXPECT_EQ(diary(), before);
    EXPECT_EQ(app::consistency::diaryFault(), "");
    // With room again the same save goes in.
    EXPECT_NE(run.save(), "Not Saved");
    EXPECT_EQ(app::consistency::diaryFault(), "");
    EXPECT_EQ(diary().size(), before.size() + 1);
}

// Each database made read-only before the app starts or while it runs: the saves into it are
// refused and say so (the mood's and the reminder's "Not Saved", a delete that reports it did
// not happen, a score or a setting that reports it was not written), the other databases take
// their saves as ever, a soak with the app's own checks finds nothing wrong, and the file is
// byte for byte what it was.
TEST(StorageFaults, AReadOnlyDatabaseRefusesSavesAndStaysUnchanged) {
    Disk::install();
    using app::calendar::SaveOutcome;
    for (const char* file : dbFiles) {
        for (bool atStart : {true, false}) {
            SCOPED_TRACE(std::string(file) + (atStart ? " read-only at start" : " while running"));
            shelltest::TempDir docs;
            makeTables(docs.path);
            // A reminder already past (so nothing is due to be scheduled) and a score.
            exec(docs.path / stores::calendarFile,
                 "INSERT INTO info (year, month, day, time, type, mood, text1, text2, text3, "
                 "sound, curRepeat, repeatId, notificationId) VALUES "
                 "('2026', '3', '1', '08:00', 'reminder', '1', 'Walk', '', '', '1', '1', '3', "
                 "'1')");
            exec(docs.path / stores::highScoreFile,
                 "INSERT INTO Score (score, date, run) VALUES ('10', '2014-01-01', '1')");
            exec(docs.path / stores::appInfoFile, "UPDATE info SET tutorial = 'true'");
            const bool diary = std::string(file) == stores::calendarFile,
                       settings = std::string(file) == stores::appInfoFile;
            std::string before;
            auto lock = [&] {
                before = bytesOf(docs.path / file);
                Disk::readOnly = {file};
            };
            if (atStart) lock();
            {
                wellbeingtest::MoodRun run(docs.path);
                run.host->advance(100);
                if (!atStart) lock();
                run.open();
                run.answer(1, "A day to remember");
                std::string title = run.save();
                EXPECT_EQ(title == "Not Saved", diary) << title;
                auto made = app::calendar::saveReminder(
                    run.engine(), {.day = {2026, 3, 21}, .text = "New"}, std::nullopt);
                EXPECT_EQ(made.outcome, diary ? SaveOutcome::notSaved : SaveOutcome::saved);
                EXPECT_EQ(app::calendar::saveReminder(run.engine(),
                                                      {.day = {2026, 3, 22}, .text = "Edited"}, 3)
                                  .outcome == SaveOutcome::notSaved,
                          diary);
                EXPECT_EQ(app::calendar::deleteReminder(run.engine(), 3), !diary);
                // What went in elsewhere goes again, so the next run schedules nothing.
                if (!diary) {
                    auto group = stores::nextStoredReminderGroup(std::nullopt);
                    ASSERT_TRUE(group.ok());
                    for (int g = 1; g < *group; ++g) app::calendar::deleteReminder(run.engine(), g);
                }
                EXPECT_EQ(stores::setVolume(0.5), !settings);
                EXPECT_EQ(stores::setTutorialShown(), !settings);
                EXPECT_EQ(stores::insertScore(20), std::string(file) != stores::highScoreFile);
                EXPECT_EQ(app::consistency::diaryFault(), "");
            }
            Disk::readOnly.clear();
            EXPECT_EQ(bytesOf(docs.path / file), before);
            if (atStart) lock();
            auto profile = *engine::system::presetProfile("tablet");
            profile.documentsDir = docs.path.string();
            EXPECT_EQ(engine::host::headless::runSoak(
                          {.device = profile,
                           .startEpoch = engine::system::System::timeOf(shelltest::march14()),
                           .seed = 5,
                           .events = 1500,
                           .start = app::start,
                           .settings = {},
                           .beforeEvent =
                               [&](long event) {
                                   if (event == 500 && !atStart) lock();
                               }}),
                      0);
            Disk::readOnly.clear();
            EXPECT_EQ(bytesOf(docs.path / file), before);
        }
    }
}

// Where the platform must copy the documents folder to keep it (a browser's storage), every
// committed save is told to it, and a copy that failed after the screen said "Saved" is told to
// the person in the words that screen uses for a save that failed.
TEST(StorageFaults, ThePlatformHearsEachCommitAndALostCopyIsTold) {
    shelltest::TempDir docs;
    wellbeingtest::MoodRun run(docs.path);
    int told = 0;
    run.engine().system.documentsObserver = [&told] { ++told; };
    run.open();
    run.answer(1, "A day to remember");
    told = 0;
    EXPECT_NE(run.save(), "Not Saved");
    EXPECT_GE(told, 1);
    // Reading is no write: nothing to copy.
    told = 0;
    ASSERT_TRUE(stores::readCalendar().ok());
    EXPECT_EQ(told, 0);

    size_t before = run.alertMessages.size();
    run.engine().system.documentsNotKept();
    run.collectAlerts();
    ASSERT_EQ(run.alertMessages.size(), before + 1);
    EXPECT_EQ(run.alertTitles.back(), "Not Saved");
    EXPECT_EQ(run.alertMessages.back(), "Your mood could not be saved. Please try again.");
}

// The safety plan on a full disk: the change is refused with its own "Not Saved", the plan's
// file is what it was, and with room again the same change goes in.
TEST(StorageFaults, AFullDiskRefusesASafetyPlanChangeAndKeepsTheOldPlan) {
    Disk::install();
    shelltest::TempDir docs;
    shelltest::AppRun run(docs.path);
    run.host->advance(100);
    app::openNamedScreen(run.engine(), app::scenes::safetyPlanKey.str(),
                         engine::scene::Effect::none, 5, {}, 0);
    run.host->advance(100);
    ASSERT_TRUE(run.tapId("start"));
    run.host->advance(50);
    auto add = [&](const std::string& text) {
        EXPECT_TRUE(run.tapId("add1"));
        run.host->advance(50);
        EXPECT_TRUE(run.host->fillInput("Write it here", text));
        EXPECT_TRUE(run.tapId("save"));
        run.host->advance(50);
        auto alerts = run.engine().alerts.standing();
        return alerts.empty() ? std::string()
                              : alerts.back()->title + ": " + alerts.back()->message;
    };
    ASSERT_EQ(add("Not sleeping"), "");
    const std::string before = bytesOf(docs.path / stores::safetyPlanFile);

    Disk::full = true;
    EXPECT_EQ(add("Staying in"),
              "Not Saved: Your safety plan could not be saved. Please try again.");
    Disk::full = false;
    EXPECT_EQ(bytesOf(docs.path / stores::safetyPlanFile), before);
    ASSERT_TRUE(run.engine().alerts.press("OK"));
    EXPECT_TRUE(run.tapId("save"));  // the editor kept what was typed
    run.host->advance(50);
    EXPECT_TRUE(run.engine().alerts.standing().empty());
    auto rows = stores::readSafetyPlan();
    ASSERT_TRUE(rows.ok());
    ASSERT_EQ(rows->size(), 7u);  // the two warning signs and the five services
    EXPECT_EQ(rows->at(1).text, "Staying in");
}
