// The three databases: created with their tables and seed row on a fresh documents folder,
// kept on later starts, and every statement storing and reading texts unchanged.
#include "app/helpers/stores.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "app/helpers/utilities.hpp"
#include "engine/audio/Audio.hpp"
#include "shell_fixture.hpp"
#include "sqlite_peek.hpp"

using namespace shelltest;
namespace stores = app::stores;
namespace col = app::stores::col;

using apptest::plain;

// Files are checked from two sides: the app is started on a temporary documents folder, calls to
// the stores functions change the data, and plain() runs SQL straight on the files to show what is
// really in them. Starting the app comes first in these tests, as that is what creates the
// databases or brings older ones up to date. Pure conversions, such as number texts, next group
// numbers and diary entries, are tested on rows built in memory. In several tests the log is
// checked too, because a failing statement leaves a line that begins with "stores:".
TEST(Stores, FirstStartCreatesTablesAndOneSeedRowLaterStartsKeepThem) {
    TempDir docs;
    {
        // The inner scope ends this run before the next one begins, while docs lives on outside
        // it. That makes the second AppRun a later start on the same files.
        AppRun run(docs.path, "phone", true);
        EXPECT_EQ(plain(docs.path / "highScore.db3",
                        "SELECT name FROM sqlite_master WHERE type='table' AND name='Score'"),
                  std::vector<std::string>{"Score"});
        EXPECT_EQ(plain(docs.path / "calendarInfo.db3",
                        "SELECT group_concat(name, ',') FROM pragma_table_info('info')"),
                  std::vector<std::string>{"id,year,month,day,time,type,mood,text1,text2,text3,"
                                           "sound,curRepeat,repeatId,notificationId"});
        // typeof(volume) pins the storage form as well as the value: the seed volume is the text
        // 1, not a number. plain() gives one string per row with the cells joined by bars.
        EXPECT_EQ(plain(docs.path / "appInfo.db3",
                        "SELECT id, tutorial, rate, info, volume, song, typeof(volume) FROM info"),
                  std::vector<std::string>{"1|false|0|0|1|1|text"});
        EXPECT_TRUE(run.logged("VOLUME IS: 1"));
        // A first start is silent: no failure of the creation batches reaches the log.
        for (auto& l : run.log) EXPECT_EQ(l.rfind("stores:", 0), std::string::npos) << l;
        // These two writes are what the second start must find: they prove that a later start
        // neither seeds the row again nor resets it.
        EXPECT_TRUE(stores::setVolume(0.5));
        EXPECT_TRUE(stores::setTutorialShown());
    }
    {
        AppRun run(docs.path, "phone", true);
        EXPECT_EQ(plain(docs.path / "appInfo.db3", "SELECT id, tutorial, volume FROM info"),
                  std::vector<std::string>{"1|true|0.5"});
        // The stored volume is followed through the start: it is logged, taken over as the
        // player's music volume and applied to audio channel 2.
        EXPECT_TRUE(run.logged("VOLUME IS: 0.5"));
        EXPECT_FLOAT_EQ(app::utilities::player().musicVol, 0.5f);
        EXPECT_FLOAT_EQ(run.engine().audio->getVolume(2), 0.5f);
        EXPECT_EQ(run.engine().audio->reservedChannels(), 3);
        // rfind from position 0 can match only at the very start of the line, so npos means that
        // the line does not begin with "stores:".
        for (auto& l : run.log) EXPECT_EQ(l.rfind("stores:", 0), std::string::npos) << l;
    }
}

TEST(Stores, ANewFileIsPutInPlaceWholeOverWhatACrashLeftHalfMade) {
    TempDir docs;
    // A first start cut off while it made the settings file, before that file was in place.
    std::ofstream(docs.path / "appInfo.db3.new") << "half a database";
    // And one by a process that has ended since (a pid above the kernel's largest).
    std::ofstream(docs.path / "calendarInfo.db3.99999999.new") << "half a database";
    {
        // The temporary streams above close at the end of their own statements, so both leftovers
        // are fully on disk before the app starts.
        AppRun run(docs.path, "phone", true);
        EXPECT_EQ(plain(docs.path / "appInfo.db3", "SELECT id, tutorial, volume FROM info"),
                  std::vector<std::string>{"1|false|1"});
        // The names are sorted in the inner SELECT so that group_concat joins them in a
        // predictable order. Finding the indexes shows that the diary was completed, not just its
        // table created.
        EXPECT_EQ(plain(docs.path / "calendarInfo.db3",
                        "SELECT group_concat(name, ',') FROM (SELECT name FROM sqlite_master "
                        "WHERE type = 'index' ORDER BY name)"),
                  std::vector<std::string>{"infoDate,infoGroup,infoMoodDays"});
        for (auto& l : run.log) EXPECT_EQ(l.rfind("stores:", 0), std::string::npos) << l;
    }
    // The folder is listed after the run has ended, so the list shows what a finished run leaves
    // behind. Either leftover ending in .new would appear here as an extra name.
    std::vector<std::string> files;
    for (auto& f : std::filesystem::directory_iterator(docs.path))
        files.push_back(f.path().filename().string());
    // A directory iterator gives no particular order, so the names are sorted before they are
    // compared with a fixed list.
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files,
              (std::vector<std::string>{"appInfo.db3", "calendarInfo.db3", "highScore.db3"}));
}

TEST(Stores, TextsRoundTripAndMonthLookupComparesText) {
    TempDir docs;
    AppRun run(docs.path, "phone", true);
    // Both kinds of quote, a line break, a semicolon and a comment mark: pasted into a statement's
    // text instead of being bound, these would end the string early or change the statement.
    const std::string tricky = "It's \"fine\"\nreally; DROP TABLE info; --";
    ASSERT_TRUE(stores::insertMoodEntry(2026, 3, 4, stores::Mood::soso, tricky,
                                        "Today I have achieved...", ""));
    // Month 11 is chosen because its text contains the digit 1: it serves the lookup of month 1
    // further down, and shows that the lookup of month 3 leaves other months out.
    ASSERT_TRUE(stores::insertMoodEntry(2026, 11, 4, stores::Mood::happy, "a", "b", "c"));
    EXPECT_EQ(plain(docs.path / "calendarInfo.db3",
                    "SELECT year, month, day, time, type, mood, sound, curRepeat, "
                    "repeatId, notificationId FROM info WHERE id = 1"),
              std::vector<std::string>{"2026|3|4|0|mood|2|||1|1"});
    // valueOr({}) turns a failed read into an empty list, so the size check below catches a
    // failure as well as a wrong number of rows. It has to be an ASSERT, since march[0] would
    // otherwise index an empty vector.
    auto march = stores::readCalendarMonth(3).valueOr({});
    ASSERT_EQ(march.size(), 1u);
    EXPECT_EQ(march[0][col::text1], tricky);
    EXPECT_EQ(march[0][col::text2], "Today I have achieved...");
    EXPECT_TRUE(march[0].isMood());
    // The id from the read row selects what to rewrite. An empty second answer is a valid value,
    // and the date is not passed, so day must still read 4 afterwards.
    ASSERT_TRUE(stores::updateMoodEntry(march[0].id, stores::Mood::sad, "x'y", "", "z\n"));
    auto all = stores::readCalendar().valueOr({});
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0][col::mood], "1");
    EXPECT_EQ(all[0][col::text1], "x'y");
    EXPECT_EQ(all[0][col::text3], "z\n");
    EXPECT_EQ(all[0][col::day], "4");
    // The second row keeps its month, which shows that the update touched just the row with the
    // given id.
    EXPECT_EQ(all[1][col::month], "11");
    // A lookup by substring or prefix would wrongly return the November row here.
    EXPECT_TRUE(stores::readCalendarMonth(1).valueOr({}).empty());

    EXPECT_TRUE(stores::insertScore(120));
    // A score of 0 is a result like another and must still make a row, so two rows are expected.
    EXPECT_TRUE(stores::insertScore(0));
    auto scores = stores::readScores().valueOr({});
    ASSERT_EQ(scores.size(), 2u);
    EXPECT_EQ(scores[0].id, 1);
    EXPECT_EQ(scores[0].score, "120");
    // insertScore is given the score alone, yet the row also has a date and a run, both read back
    // as texts.
    EXPECT_EQ(scores[1].date, "2014-01-01");
    EXPECT_EQ(scores[1].run, "1");
}

// Mood entries and the first reminder group both carry repeatId 1, so a deletion that went by the
// number alone would take the diary entry too. The test puts both in one table, deletes group 1
// and expects the mood entry to survive.
TEST(Stores, ReminderGroupsAndTheirDeletionSpareMoodEntries) {
    TempDir docs;
    AppRun run(docs.path, "phone", true);
    EXPECT_EQ(stores::nextReminderGroup(stores::readCalendar().valueOr({})), 1);
    // The first group of an empty diary is 1, the same number the mood entries carry.
    ASSERT_TRUE(
        stores::insertReminders({{2026, 3, 14, "06:30", "Walk", 2, stores::Repeat::daily, 1},
                                 {2026, 3, 15, "06:30", "Walk", 2, stores::Repeat::daily, 1}}));
    ASSERT_TRUE(stores::insertMoodEntry(2026, 3, 14, stores::Mood::happy, "a", "b", "c"));
    auto rows = stores::readCalendar().valueOr({});
    // Rows come back in the order they were stored: the two reminders have ids 1 and 2, the mood
    // entry id 3.
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0][col::time], "06:30");
    EXPECT_EQ(rows[0][col::type], "reminder");
    // A reminder fills the mood column with 1 although it has no mood, so a row's kind must be
    // told from its type and not from this cell.
    EXPECT_EQ(rows[0][col::mood], "1");
    EXPECT_EQ(rows[0][col::sound], "2");
    EXPECT_EQ(rows[0][col::curRepeat], "2");
    EXPECT_EQ(rows[0][col::text2], "");
    // Reminder times are not numbers, so only the mood entry is today's.
    auto today = stores::findMoodEntry(stores::readCalendarMonthOf(2026, 3).valueOr({}), 2026, 14);
    // The lookup gets one month's entries with a year and a day. A reminder and the mood entry
    // share day 14, so the day alone does not settle which is found.
    ASSERT_TRUE(today);
    EXPECT_EQ(today->id, 3);
    EXPECT_TRUE(stores::deleteReminderGroup(1));
    rows = stores::readCalendar().valueOr({});
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_TRUE(rows[0].isMood());

    struct Case {
        std::vector<std::string> repeatIds;
        int next;
    };
    // The next group is one above the largest usable number, compared as numbers: 10 and 9 give
    // 11, though as text 9 would sort last. Duplicates count once, and cells that are no whole
    // number are passed over, so with none usable the result is 1. The value 1000000000 can be
    // read as a whole number but is passed over as well, so 1 and 2 beside it give 3.
    const Case cases[] = {
        {{}, 1},
        {{"1", "1"}, 2},
        {{"2", "5", "1"}, 6},
        {{"x", ""}, 1},
        {{"10", "9"}, 11},
        // Numbers no reminder save wrote: the next group is still a fresh, small, positive one.
        {{"1", "2147483647"}, 2},
        {{"1e30", "-4", "0"}, 1},
        {{"1000000000", "1", "2"}, 3},
        {{" 7 ", "7.0", "2.5"}, 8}};
    for (const auto& c : cases) {
        std::vector<stores::CalendarRow> r;
        for (auto& id : c.repeatIds) r.push_back(stores::CalendarRow::with({{col::repeatId, id}}));
        EXPECT_EQ(stores::nextReminderGroup(r), c.next);
    }
}

// Groups stored as SQLite integers or reals, or beyond what a save writes, as a file edited by
// hand or by an older build may hold them: each is one group as its text reads, Delete takes it
// whole, and new reminders never join it.
TEST(Stores, GroupsStoredAsNumbersAreReadAsTheirTextAndNeverShared) {
    TempDir docs;
    AppRun run(docs.path, "phone", true);
    {
        // This is a second connection to the diary the app is using. It writes forms that the
        // app's own statements do not, and is closed before the app reads the file again.
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open((docs.path / "calendarInfo.db3").c_str(), &db), SQLITE_OK);
        // The table's columns have no declared type, so SQLite stores each value as it is written:
        // integer 7, real 7.0 and text 07 stay three different cells that must all count as group
        // 7.
        const char* rows =
            "INSERT INTO info (year, month, day, time, type, text1, curRepeat, repeatId) VALUES "
            "(2026, 3, 5, '06:30', 'reminder', 'a', 2, 7),"
            "(2026, 3, 6, '06:30', 'reminder', 'a', 2, 7.0),"
            "(2026, 3, 7, '06:30', 'reminder', 'a', 2, '07'),"
            "(2026, 3, 8, '06:30', 'reminder', 'b', 1, 2147483647),"
            "(2026, 3, 9, '06:30', 'reminder', 'c', 1, 1e30)";
        ASSERT_EQ(sqlite3_exec(db, rows, nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    }
    auto stored = stores::readCalendar();
    ASSERT_TRUE(stored);
    int first = stores::nextReminderGroup(*stored);
    // 7, 7.0 and 07 all read as 7, while 2147483647 and 1e30 lie beyond the usable range and are
    // passed over, so the next group is 7 + 1 = 8.
    EXPECT_EQ(first, 8);
    // The same question put to the database instead of to rows already read; both ways must agree.
    // No group is ever numbered 0, so valueOr(0) makes a failed read show up as a mismatch.
    EXPECT_EQ(stores::nextStoredReminderGroup({}).valueOr(0), 8);
    // Leaving group 7 out (an edit of it), whatever form its rows hold its number in.
    EXPECT_EQ(stores::nextStoredReminderGroup(7).valueOr(0), 1);
    // The empty second argument means that no group is being replaced, so the rows are simply
    // added. With group 8 now taken, the next one has to be 9.
    ASSERT_TRUE(stores::saveReminderGroup(
        {{2026, 4, 1, "08:00", "new", 1, stores::Repeat::never, first}}, {}));
    int second = stores::nextReminderGroup(stores::readCalendar().valueOr({}));
    EXPECT_EQ(second, 9);
    EXPECT_EQ(stores::nextStoredReminderGroup({}).valueOr(0), 9);

    // Deleting by the number 7 must remove all three rows with text a, whichever form their cell
    // has, and leave the two oversized groups alone.
    ASSERT_TRUE(stores::deleteReminderGroup(7));
    EXPECT_EQ(plain(docs.path / "calendarInfo.db3", "SELECT text1 FROM info ORDER BY id"),
              (std::vector<std::string>{"b", "c", "new"}));
    // Editing replaces the group whole, whatever form its number was stored in.
    ASSERT_TRUE(stores::saveReminderGroup(
        {{2026, 4, 2, "09:00", "edited", 1, stores::Repeat::never, 8}}, 8));
    // The row with text new belonged to group 8 and is gone, replaced by the edited one. The
    // oversized numbers keep their stored value; 1.0e+30 is how SQLite writes that real as text.
    EXPECT_EQ(plain(docs.path / "calendarInfo.db3", "SELECT text1, repeatId FROM info ORDER BY id"),
              (std::vector<std::string>{"b|2147483647", "c|1.0e+30", "edited|8"}));
}

// Rows 1 and 2 both match, as 04 equals 4 and 0.0 equals 0, and the later one wins. Row 3 fails on
// its year and row 4 on its time, which is no number. The month is not compared, so a caller has
// to pass the entries of a single month.
TEST(Stores, FindMoodEntryTakesTheLastMatchAsNumbers) {
    std::vector<stores::DiaryEntry> rows;
    for (const stores::CalendarRow& r : std::vector<stores::CalendarRow>{
             stores::CalendarRow::with(
                 {{col::year, "2026"}, {col::day, "4"}, {col::time, "0"}, {col::type, "mood"}}, 1),
             stores::CalendarRow::with(
                 {{col::year, "2026"}, {col::day, "04"}, {col::time, "0.0"}, {col::type, "mood"}},
                 2),
             stores::CalendarRow::with(
                 {{col::year, "2025"}, {col::day, "4"}, {col::time, "0"}, {col::type, "mood"}}, 3),
             stores::CalendarRow::with({{col::year, "2026"},
                                        {col::day, "4"},
                                        {col::time, "00:00"},
                                        {col::type, "reminder"}},
                                       4),
         })
        rows.push_back(stores::diaryEntry(r));
    auto found = stores::findMoodEntry(rows, 2026, 4);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->id, 2);
    EXPECT_FALSE(stores::findMoodEntry(rows, 2026, 5));
}

TEST(Stores, ReadEntriesTakeNumbersAsEveryReaderDidAndKeepRowsThatDoNot) {
    // Each stored text of a number column, and what the read entry holds for it.
    const std::pair<const char*, int> numbers[] = {
        {"7", 7},
        {"07", 7},
        {" 7", 7},
        {"7.0", 7},
        {"7\t", 7},
        {"-3", -3},
        {"", stores::notWhole},
        {"7.5", stores::notWhole},
        {"seven", stores::notWhole},
        {"06:30", stores::notWhole},
        {"2e9", stores::notWhole},
    };
    // One text goes into each number column at once, so a column read by a different rule from the
    // others fails with that text in its message.
    for (const auto& [text, value] : numbers) {
        auto mood = stores::diaryEntry(stores::CalendarRow::with({{col::year, text},
                                                                  {col::month, text},
                                                                  {col::day, text},
                                                                  {col::time, "0"},
                                                                  {col::type, "mood"},
                                                                  {col::mood, text},
                                                                  {col::text1, "a"}}));
        // An ASSERT, because the lines below ask for the mood part, which an entry read as a
        // reminder would not have.
        ASSERT_TRUE(mood.isMood());
        EXPECT_EQ(mood.year(), value) << text;
        EXPECT_EQ(mood.month(), value) << text;
        EXPECT_EQ(mood.day(), value) << text;
        // storedNumber gives back the number behind the mood, so values that name no mood, such as
        // -3 or notWhole, must survive the reading and not be forced into a valid one.
        EXPECT_EQ(stores::storedNumber(mood.mood().mood), value) << text;
        EXPECT_EQ(mood.mood().lookingForward, "a");
        auto reminder =
            stores::diaryEntry(stores::CalendarRow::with({{col::year, text},
                                                          {col::time, "07:45"},
                                                          {col::type, "reminder"},
                                                          {col::text1, "Pills"},
                                                          {col::sound, text},
                                                          {col::curRepeat, text},
                                                          {col::repeatId, text},
                                                          {col::notificationId, text}}));
        ASSERT_FALSE(reminder.isMood());
        const auto& r = reminder.reminder();
        EXPECT_EQ(r.year, value) << text;
        // A reminder's time is kept as its text, unlike the number columns, since 07:45 is not a
        // number.
        EXPECT_EQ(r.time, "07:45");
        EXPECT_EQ(r.text, "Pills");
        EXPECT_EQ(r.sound, value) << text;
        EXPECT_EQ(stores::storedNumber(r.curRepeat), value) << text;
        EXPECT_EQ(r.repeatId, value) << text;
        EXPECT_EQ(r.notificationId, value) << text;
        EXPECT_FALSE(reminder.untimed);
    }
    // Any type but "mood" is a reminder; a time is untimed only where it reads as 0.
    EXPECT_FALSE(stores::diaryEntry(stores::CalendarRow::with({{col::type, "Mood"}})).isMood());
    // The time is compared as a number, so other spellings of zero, even a negative zero, mean
    // untimed just as the stored 0 does.
    for (const char* time : {"0", "0.0", " 0", "-0"})
        EXPECT_TRUE(
            stores::diaryEntry(stores::CalendarRow::with({{col::time, time}, {col::type, "mood"}}))
                .untimed)
            << time;
    // 00:00 is a real time, midnight, and must not be mistaken for the bare 0 of an untimed entry.
    // An empty cell is no number at all, and 1 is a number other than zero.
    for (const char* time : {"", "00:00", "1"})
        EXPECT_FALSE(
            stores::diaryEntry(stores::CalendarRow::with({{col::time, time}, {col::type, "mood"}}))
                .untimed)
            << time;
}

TEST(Stores, NumberTextsAndFailuresAreLogged) {
    struct Case {
        double value;
        const char* text;
    };
    // 0.3f widened to double is about 0.3000000119, so the text has to be rounded to fewer digits
    // than a double holds to come out as 0.3.
    for (auto c : {Case{1, "1"}, Case{0, "0"}, Case{0.5, "0.5"}, Case{0.3f, "0.3"}, Case{7, "7"}})
        EXPECT_EQ(stores::numberText(c.value), c.text);
    // 0.25 is exact in binary, so comparing with plain equality is sound here. Blanks around the
    // number are accepted.
    EXPECT_EQ(stores::toNumber(" 0.25 "), 0.25);
    EXPECT_FALSE(stores::toNumber("06:30"));
    EXPECT_FALSE(stores::toNumber(""));
    EXPECT_FALSE(stores::toNumber("0x10"));

    // Whole numbers only in decimal, and only as large as a group or a date is.
    struct Whole {
        const char* text;
        std::optional<int> value;
    };
    // An empty optional means the text is refused. The limit is inclusive: 1000000000 is read and
    // 1000000001 is not. 1e9 is refused although it has the same value as the limit, because
    // exponents are not accepted in any size.
    for (auto c : {Whole{"7", 7}, Whole{" 7 ", 7}, Whole{"07", 7}, Whole{"7.0", 7}, Whole{"-3", -3},
                   Whole{"1000000000", 1000000000}, Whole{"0x10", {}}, Whole{"1e9", {}},
                   Whole{"1e3", {}}, Whole{"7.5", {}}, Whole{"1000000001", {}},
                   Whole{"99999999999999999999", {}}, Whole{"inf", {}}, Whole{"nan", {}},
                   Whole{"", {}}, Whole{"-", {}}, Whole{".0", {}}, Whole{"7 7", {}}})
        EXPECT_EQ(stores::toWholeNumber(c.text), c.value) << c.text;

    TempDir docs;
    AppRun run(docs.path, "phone", true);
    stores::Connection db(stores::appInfoFile);
    EXPECT_FALSE(db.exec("UPDATE nosuch SET x = 1"));
    // The log line names the file, then the statement, then SQLite's own message, which is enough
    // to find the failing call.
    EXPECT_TRUE(run.logged("stores: appInfo.db3: UPDATE nosuch SET x = 1: no such table: nosuch"));
    // A transaction rolled back leaves the row as it was.
    ASSERT_TRUE(db.begin());
    // The values are bound in the order of the question marks: 0.1 goes to volume and 1 to id.
    auto s = db.prepare("UPDATE info SET volume = ? WHERE id = ?");
    s.bindAll({"0.1", "1"});
    // The update has to succeed first, or the unchanged volume at the end would prove nothing
    // about the rollback.
    ASSERT_TRUE(s.run());
    ASSERT_TRUE(db.rollback());
    EXPECT_EQ(stores::readAppInfo()->volume, "1");
}

TEST(Stores, ReadsTellNoRowFromAFileThatCannotBeRead) {
    TempDir docs;
    AppRun run(docs.path, "phone", true);
    // ASSERT macros return from the function they stand in, which here is the lambda: a failed
    // step is recorded, but the test itself goes on.
    auto exec = [&](const char* file, const char* sql) {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open((docs.path / file).string().c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    };
    // Read and empty: a list read has its empty list, the settings row is "no row".
    EXPECT_TRUE(stores::readCalendar().ok());
    EXPECT_TRUE(stores::readCalendar()->empty());
    EXPECT_TRUE(stores::readScores().ok());
    // Removing the row but keeping the table separates the two outcomes: the query still runs and
    // finds nothing, so the result is noRow and not unreadable.
    exec(stores::appInfoFile, "DELETE FROM info");
    auto missing = stores::readAppInfo();
    EXPECT_TRUE(missing.noRow());
    EXPECT_FALSE(missing.unreadable());

    // Unreadable: the tables are gone.
    exec(stores::appInfoFile, "DROP TABLE info");
    // With the tables dropped, the files still open as databases but the SELECT statements fail,
    // which must come back as unreadable and not as an empty list.
    exec(stores::calendarFile, "DROP TABLE info");
    exec(stores::highScoreFile, "DROP TABLE Score");
    EXPECT_TRUE(stores::readAppInfo().unreadable());
    EXPECT_TRUE(stores::readCalendar().unreadable());
    EXPECT_TRUE(stores::readCalendarMonth(3).unreadable());
    EXPECT_TRUE(stores::readScores().unreadable());
}

namespace {

// Runs statements on a file straight, as an older app version or another tool left it.
void write(const fs::path& file, const std::string& sql) {
    // sqlite3_open creates the file when it is missing, so a test can lay down an older database
    // before the app's first start.
    sqlite3* db = nullptr;
    sqlite3_open(file.c_str(), &db);
    char* error = nullptr;
    sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
    // exec sets the message only on failure, so a null pointer means success, and the message is
    // streamed only when there is one. It is SQLite's memory and must be released with
    // sqlite3_free, which accepts null.
    EXPECT_EQ(error, nullptr) << error;
    sqlite3_free(error);
    sqlite3_close(db);
}

// A template, because it serves whatever row type a read returns, as long as it has an id. The
// order is kept, so comparing two results checks their order as well as their members.
template <class Row>
std::vector<std::int64_t> ids(const std::vector<Row>& rows) {
    std::vector<std::int64_t> out;
    for (const auto& r : rows) out.push_back(r.id);
    return out;
}

}  // namespace

// A diary from before the table's last column gains it on its next start, with its rows kept
// and the new cell empty, so that every statement of the app works on it; a later start finds
// every column and leaves the file as it is.
TEST(Stores, AnOlderDiaryGainsTheColumnItLacks) {
    TempDir docs;
    const fs::path file = docs.path / "calendarInfo.db3";
    // Written before any AppRun exists, so the start below finds a file that is already there and
    // must bring it up to date instead of creating it.
    write(file,
          "CREATE TABLE info (id INTEGER PRIMARY KEY AUTOINCREMENT, year, month, day, time, type, "
          "mood, text1, text2, text3, sound, curRepeat, repeatId);"
          "INSERT INTO info (year, month, day, time, type, mood, text1, repeatId) VALUES "
          "('2026', '3', '14', '0', 'mood', '3', 'Tea', '1')");
    {
        AppRun run(docs.path, "phone", true);
        EXPECT_EQ(plain(file, "SELECT group_concat(name, ',') FROM pragma_table_info('info')"),
                  std::vector<std::string>{"id,year,month,day,time,type,mood,text1,text2,text3,"
                                           "sound,curRepeat,repeatId,notificationId"});
        // The old row's new cell is NULL in the file, while the app's read further down gives it
        // as an empty text.
        EXPECT_EQ(plain(file, "SELECT year, mood, text1, notificationId IS NULL FROM info"),
                  std::vector<std::string>{"2026|3|Tea|1"});
        // The insert names the added column too, so it would fail if the table had not been
        // upgraded.
        ASSERT_TRUE(stores::insertMoodEntry(2026, 3, 15, stores::Mood::sad, "a", "b", "c"));
        const auto rows = stores::readCalendar().valueOr({});
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_EQ(rows[0][col::text1], "Tea");
        EXPECT_EQ(rows[0][col::notificationId], "");
        EXPECT_EQ(rows[1][col::notificationId], "1");
        for (auto& l : run.log) EXPECT_EQ(l.rfind("stores:", 0), std::string::npos) << l;
    }
    // Both snapshots are taken after the first run has ended. The SQL of every schema object is
    // compared, so an altered table or an added index on the next start would show, as would any
    // changed cell.
    const auto schema = plain(file, "SELECT sql FROM sqlite_master ORDER BY name");
    const auto before = plain(file, "SELECT * FROM info ORDER BY id");
    AppRun again(docs.path, "phone", true);
    EXPECT_EQ(plain(file, "SELECT sql FROM sqlite_master ORDER BY name"), schema);
    EXPECT_EQ(plain(file, "SELECT * FROM info ORDER BY id"), before);
}

// The indexed reads find exactly the rows that reading the whole diary and checking every row
// finds, whatever forms the dates and groups were stored in, and an older file gains the
// indexes at start-up with its rows untouched.
TEST(Stores, IndexedReadsAgreeWithReadingEveryRow) {
    TempDir docs;
    const fs::path file = docs.path / "calendarInfo.db3";
    // The ids run from 1 to 11 in the order written. Rows 1, 4 and 11 are mood entries and the
    // rest count as reminders, row 6 with its type x included. The cells mix integers, padded
    // texts, fractions, a word and NULL to cover the forms an index might sort or match
    // differently.
    write(file,
          "CREATE TABLE info (id INTEGER PRIMARY KEY AUTOINCREMENT, year, month, day, time, type, "
          "mood, text1, text2, text3, sound, curRepeat, repeatId, notificationId);"
          "INSERT INTO info (year, month, day, time, type, repeatId) VALUES "
          "('2025', '3', '14', '0', 'mood', '1'), (2025, 3, 15, '08:00', 'reminder', 9),"
          "('2025', '03', ' 7', '08:00', 'reminder', '5'), ('2025.0', '3', '1', '0', 'mood', '1'),"
          "('2025.5', '3', '2', '09:00', 'reminder', '7.5'), ('abc', '3', '2', '09:00', 'x', ''),"
          "('2024', '12', '31', '09:00', 'reminder', '12'), ('2025', '4', '1', '09:00', 'reminder',"
          " '-3'), ('2026', '1', '5', '09:00', 'reminder', NULL), ('2025', '3', '20', '10:00', "
          "'reminder', '12'), ('2023', '6', '1', '0', 'mood', '1')");
    const auto before = plain(file, "SELECT * FROM info ORDER BY id");
    AppRun run(docs.path, "phone", true);
    EXPECT_EQ(plain(file, "SELECT name FROM sqlite_master WHERE type = 'index' ORDER BY name"),
              (std::vector<std::string>{"infoDate", "infoGroup", "infoMoodDays"}));
    EXPECT_EQ(plain(file, "SELECT * FROM info ORDER BY id"), before);
    for (auto& l : run.log) EXPECT_EQ(l.rfind("stores:", 0), std::string::npos) << l;

    const auto all = stores::readCalendar().valueOr({});
    // The plain read serves as the reference for all that follows, so it must first be shown to
    // hold every row.
    ASSERT_EQ(all.size(), 11u);
    auto whole = [](const std::string& t) { return stores::toWholeNumber(t); };
    // A single month is asked for as a span that starts and ends in it. For March 2025 the
    // expected ids are 1, 2, 3, 4 and 10: row 5 has the year 2025.5, which is no whole number, and
    // is left out.
    for (auto [y, m] : {std::pair{2025, 3}, {2024, 12}, {2025, 4}, {2026, 1}, {2023, 6}}) {
        std::vector<stores::CalendarRow> expected;
        for (const auto& r : all)
            if (whole(r[col::year]) == y && whole(r[col::month]) == m) expected.push_back(r);
        EXPECT_EQ(ids(stores::readCalendarMonths(y, m, y, m).valueOr({})), ids(expected))
            << y << "-" << m;
    }
    // Across a new year, from December to February.
    EXPECT_EQ(ids(stores::readCalendarMonths(2024, 12, 2025, 2).valueOr({})),
              (std::vector<std::int64_t>{7}));

    // The database reads a date part as its leading whole number ("2025.5" is 2025, "abc" 0);
    // the reminder rules then read every found row as they always have.
    auto leading = [](const std::string& t) { return std::strtol(t.c_str(), nullptr, 10); };
    // The cases cover no group left out, one with two rows (12), one stored as an integer (9), one
    // stored as text (5) and one that does not exist (40).
    for (std::optional<int> leftOut : {std::optional<int>{}, {12}, {9}, {5}, {40}}) {
        std::vector<stores::CalendarRow> remaining, fromToday;
        bool earlier = false;
        for (const auto& r : all) {
            if (leftOut && r[col::type] == "reminder" &&
                r[col::repeatId] == std::to_string(*leftOut))
                continue;
            remaining.push_back(r);
            // Mood entries stay in the list handed to nextReminderGroup but must not reach the
            // date checks, which concern reminders alone.
            if (r.isMood()) continue;
            auto date =
                std::tuple(leading(r[col::year]), leading(r[col::month]), leading(r[col::day]));
            // Tuples compare year first, then month, then day, and the given day itself counts as
            // "from today". Rows 2, 8, 9 and 10 qualify when no group is left out.
            if (date >= std::tuple(2025L, 3L, 14L))
                fromToday.push_back(r);
            else
                earlier = true;
        }
        // With nothing left out the largest usable group is 12, which gives 13. Leaving out 12
        // removes rows 7 and 10, so 9 is the largest and the result is 10.
        EXPECT_EQ(stores::nextStoredReminderGroup(leftOut).valueOr(0),
                  stores::nextReminderGroup(remaining))
            << leftOut.value_or(0);
        EXPECT_EQ(ids(stores::readRemindersFrom(2025, 3, 14, leftOut).valueOr({})), ids(fromToday));
        // Rows 5 and 6 stay in for each left-out group and are both earlier, so true is expected
        // each time and a failed read, turned into false, would be noticed.
        EXPECT_EQ(stores::anyReminderBefore(2025, 3, 14, leftOut).valueOr(false), earlier);
    }
    // The start day is inclusive, so row 10, dated 20 March, is found. The result is in id order,
    // not date order: row 10 has the earliest date of the three but comes last.
    EXPECT_EQ(ids(stores::readRemindersFrom(2025, 3, 20, std::nullopt).valueOr({})),
              (std::vector<std::int64_t>{8, 9, 10}));
    // Only the row whose date is no number is earlier than the year 2000.
    EXPECT_TRUE(stores::anyReminderBefore(2000, 1, 1, std::nullopt).valueOr(false));
}

TEST(Stores, TheColumnTableStoresEachKindInTheFormsTheDiaryHasAlwaysHeld) {
    TempDir docs;
    AppRun run(docs.path, "phone", true);
    // Joins the cells in column order, without the id. The bar is added only once there is some
    // text, which works because the first cell, the year, is filled.
    auto joined = [](const stores::CalendarRow& r) {
        std::string out;
        for (const auto& cell : r.cells) out += (out.empty() ? "" : "|") + cell;
        return out;
    };
    EXPECT_EQ(joined(stores::storedRow(
                  stores::MoodEntry{2026, 3, 14, stores::Mood::happy, "a", "b", "c"})),
              "2026|3|14|0|mood|3|a|b|c|||1|1");
    // Read from the left after the date: the time, the type, the filler mood 1, the text in text1
    // with text2 and text3 empty, sound 2, 3 for weekly, group 7 and notificationId 1.
    EXPECT_EQ(joined(stores::storedRow(
                  stores::Reminder{2026, 3, 15, "08:30", "Walk", 2, stores::Repeat::weekly, 7})),
              "2026|3|15|08:30|reminder|1|Walk|||2|3|7|1");
    // The table the statements are built from is the table older files hold.
    EXPECT_EQ(
        plain(docs.path / "calendarInfo.db3", "SELECT sql FROM sqlite_master WHERE name = 'info'"),
        std::vector<std::string>{
            "CREATE TABLE info (id INTEGER PRIMARY KEY AUTOINCREMENT, year, month, day, "
            "time, type, mood, text1, text2, text3, sound, curRepeat, repeatId, "
            "notificationId)"});
    // A save again rewrites the mood and the answers only.
    ASSERT_TRUE(stores::insertMoodEntry({2026, 3, 14, stores::Mood::sad, "x", "y", "z"}));
    // The id is 1 because this is the first row of a fresh diary. The entry passed in has a
    // different date on purpose: the row must keep 14 March 2026 and take over just the mood and
    // the three texts.
    ASSERT_TRUE(stores::updateMoodEntry(1, {2020, 1, 1, stores::Mood::soso, "p", "q", "r"}));
    EXPECT_EQ(joined(stores::readCalendar().valueOr({}).at(0)), "2026|3|14|0|mood|2|p|q|r|||1|1");
}
