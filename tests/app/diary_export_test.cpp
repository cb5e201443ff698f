// The diary's export and merge: a CSV round trip through a fresh folder with the texts people
// really type, the PDF's pages, a merge over an existing diary, bad lines that stop the whole
// file, and the desktop's command line.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/helpers/diaryExport.hpp"
#include "calendar_fixture.hpp"
#include "diary_command.hpp"
#include "sqlite_peek.hpp"

using namespace calendartest;
namespace stores = app::stores;
namespace dx = app::diaryExport;

namespace {

// The id is just the sort key and repeatId is left out, so two databases whose rows agree in this
// order compare equal even if their group numbers differ. The round trip checks the grouping with
// a query of its own.
const char* const diaryColumns =
    "SELECT year, month, day, time, type, mood, text1, text2, text3, sound, curRepeat, "
    "notificationId FROM info ORDER BY id";

// Binary mode keeps the CR LF line ends as they stand on disk, which the byte comparisons below
// depend on. A file that cannot be opened reads as an empty string.
std::string readText(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Built from the exporter's own column list, so the hand-written files in these tests keep a valid
// first line if a column is renamed. The rows typed out by hand would still need changing if a
// column were added.
std::string headerLine() {
    std::string h;
    for (const auto& f : dx::header()) h += (h.empty() ? "" : ",") + f;
    return h + "\r\n";
}

// Columns come back joined by '|' and the mood as its stored number: a happy entry on 1 March 2026
// reads "2026|3|1|3".
std::vector<std::string> moodRows(const std::filesystem::path& docs) {
    return apptest::plain(
        docs / "calendarInfo.db3",
        "SELECT year, month, day, mood FROM info WHERE type = 'mood' ORDER BY id");
}

// Takes a shell command and returns what it prints. The exit status is dropped, so callers look
// for "Pages:" in the text to learn whether the command worked, and they add 2>&1 so that a shell
// error lands in the text as well.
std::string run(const std::string& output) {
    FILE* p = popen(output.c_str(), "r");
    if (!p) return "";
    std::string out;
    char buf[256];
    while (fgets(buf, sizeof buf, p)) out += buf;
    pclose(p);
    return out;
}

}  // namespace

// Run a writes the diary and exports it; its block ends before run b opens a second, empty folder
// and imports the CSV text. Comparing the raw database rows of both shows what the CSV lost,
// without trusting the import's own report.
TEST(DiaryExport, RoundTripThroughAFreshFolderKeepsEveryRow) {
    std::vector<std::string> original;
    std::string csv;
    int pages = 0;
    {
        CalendarRun a(2026, 3, 14, 10, 0);
        stores::insertMoodEntry(2026, 2, 28, stores::Mood::happy, "She said \"hi\", then left",
                                "line one\nline two", "Today I am grateful for...");
        stores::insertMoodEntry(2026, 3, 1, stores::Mood::sad, "🙂🌧️ rain, again",
                                "שלום, עולם — מחר", " a leading blank");
        stores::saveReminderGroup(
            {occurrence(2026, 3, 15, "08:30", "Walk, \"slowly\"", 2, stores::Repeat::daily),
             occurrence(2026, 3, 16, "08:30", "Walk, \"slowly\"", 2, stores::Repeat::daily),
             occurrence(2026, 3, 17, "08:30", "Walk, \"slowly\"", 2, stores::Repeat::daily)},
            std::nullopt);
        // Edge cases for the CSV reader: an empty first answer must stay empty, a CR LF inside an
        // answer must not end the record, and a comma at the end of an answer must not add a
        // field.
        stores::insertMoodEntry(2026, 3, 14, stores::Mood::soso, "", "\r\nwindows line", "comma,");
        auto result = dx::exportToDocuments({2026, 3, 14});
        ASSERT_TRUE(result.ok) << result.message;
        EXPECT_EQ(result.csvName, "brivolen-diary-2026-03-14.csv");
        EXPECT_EQ(result.pdfName, "brivolen-diary-2026-03-14.pdf");
        original = apptest::plain(a.docs.path / "calendarInfo.db3", diaryColumns);
        csv = readText(a.docs.path / result.csvName);

        auto info = run("pdfinfo '" + (a.docs.path / result.pdfName).string() + "' 2>&1");
        auto at = info.find("Pages:");
        // Skipping returns from the test here, so the import half below runs just where pdfinfo is
        // installed.
        if (at == std::string::npos) GTEST_SKIP() << "no pdfinfo: " << info;
        // "Pages:" is six characters long; atoi then skips the blanks that stand before the
        // number.
        pages = std::atoi(info.c_str() + at + 6);
    }
    // rfind with position 0 can match at the very start and nowhere else, so this asks whether the
    // CSV begins with the header.
    EXPECT_EQ(csv.rfind(headerLine(), 0), 0u);
    // The three stored occurrences become one line that carries the first date, 2026-03-15, and
    // the last, 2026-03-17. The import has to rebuild the days between from the Daily repeat.
    EXPECT_NE(csv.find("reminder,2026-03-15,,,,,\"Walk, \"\"slowly\"\"\",08:30,Daily,1,2026-03-17"),
              std::string::npos)
        << csv;

    CalendarRun b(2026, 3, 14, 10, 0);
    auto report = dx::importCsv(b.engine(), csv, false);
    ASSERT_TRUE(report.written) << report.error;
    EXPECT_EQ(report.added, 4);  // three moods and one reminder group
    EXPECT_TRUE(report.bad.empty());
    // Order counts here too: the import must insert rows in the sequence the first diary had them,
    // because the query sorts by id.
    EXPECT_EQ(apptest::plain(b.docs.path / "calendarInfo.db3", diaryColumns), original);
    EXPECT_EQ(apptest::plain(b.docs.path / "calendarInfo.db3",
                             "SELECT COUNT(DISTINCT repeatId) FROM info WHERE type = 'reminder'"),
              std::vector<std::string>{"1"});
    // Like a saved reminder: one notification an occurrence still to come.
    EXPECT_EQ(b.scheduledOnly().size(), 3u);
    EXPECT_EQ(pages, 3);  // the title page, February and March
}

// The diary's own entry wins over a differing one from the file, while an identical one counts as
// already there. Importing the same file twice separates the two outcomes: 2 March is added the
// first time and already there the second.
TEST(DiaryExport, MergeAddsKeepsAndNeverDoublesADate) {
    CalendarRun run(2026, 3, 14, 10, 0);
    stores::insertMoodEntry(2026, 3, 1, stores::Mood::happy, "mine", "", "");
    std::string file = headerLine() +
                       "mood,2026-03-01,sad,theirs,,,,,,,\r\n"
                       "mood,2026-03-02,so-so,new,,,,,,,\r\n";
    auto first = dx::importCsv(run.engine(), file, false);
    ASSERT_TRUE(first.written);
    EXPECT_EQ(first.added, 1);
    EXPECT_EQ(first.kept, 1);
    ASSERT_EQ(first.keptNotes.size(), 1u);
    EXPECT_EQ(first.keptNotes[0],
              "line 2: 2026-03-01 kept as in the diary (happy; \"mine\"; \"\"; \"\"); the "
              "file's (sad; \"theirs\"; \"\"; \"\") is not imported");
    EXPECT_EQ(dx::reportLines(first, false).back(), "added 1, already there 0, kept 1, bad 0");

    // Again: the line just added is there already, not a conflict; the other still differs.
    auto again = dx::importCsv(run.engine(), file, false);
    EXPECT_EQ(again.added, 0);
    EXPECT_EQ(again.already, 1);
    EXPECT_EQ(again.kept, 1);
    // 3 is happy and 2 is so-so: 1 March still has the diary's mood, not the file's sad, and 2
    // March has one row after two imports.
    EXPECT_EQ(moodRows(run.docs.path), (std::vector<std::string>{"2026|3|1|3", "2026|3|2|2"}));
}

// Every case is imported twice into the same run. The strict import must leave the diary empty,
// which is what lets the second one, told to pass over bad lines, count exactly the two good
// entries of 1 and 5 March.
TEST(DiaryExport, OneBadLineWritesNothingAndNamesIt) {
    // Line 2 is a good entry whose answer runs over two lines, so the bad record starts on 4.
    const std::string good = "mood,2026-03-01,happy,\"two\nlines\",,,,,,,\r\n";
    struct Case {
        const char* what;
        std::string line;
        const char* reason;
    } cases[] = {
        {"unknown mood", "mood,2026-03-02,grumpy,,,,,,,,", "\"grumpy\" is not a mood"},
        {"impossible date", "mood,2023-02-29,sad,,,,,,,,", "\"2023-02-29\" is not a date"},
        {"field count", "mood,2026-03-02,sad,,,", "6 fields where 11 belong"},
        {"invalid UTF-8", "mood,2026-03-02,sad,\xff\xfe,,,,,,,", "not valid UTF-8"},
        {"second entry for a date", "mood,2026-03-01,sad,,,,,,,,", "already on line 2"},
        {"reminder past its last date", "reminder,2026-03-20,,,,,Walk,08:30,Daily,1,2026-03-19",
         "does not follow"},
    };
    for (const auto& c : cases) {
        CalendarRun run(2026, 3, 14, 10, 0);
        std::string file = headerLine() + good + c.line + "\r\nmood,2026-03-05,sad,,,,,,,,\r\n";
        auto report = dx::importCsv(run.engine(), file, false);
        EXPECT_FALSE(report.written) << c.what;
        ASSERT_EQ(report.bad.size(), 1u) << c.what;
        EXPECT_EQ(report.bad[0].line, 4) << c.what;
        EXPECT_NE(report.bad[0].reason.find(c.reason), std::string::npos)
            << c.what << ": " << report.bad[0].reason;
        EXPECT_TRUE(moodRows(run.docs.path).empty()) << c.what;

        auto skipped = dx::importCsv(run.engine(), file, true);
        EXPECT_TRUE(skipped.written) << c.what;
        EXPECT_EQ(skipped.added, 2) << c.what;
        EXPECT_EQ(moodRows(run.docs.path).size(), 2u) << c.what;
    }

    CalendarRun run(2026, 3, 14, 10, 0);
    // Passing over bad lines does not help a file with the wrong header: the import stops as a
    // whole and says so in error rather than in the list of bad lines.
    auto noHeader = dx::importCsv(run.engine(), "date,mood\r\n2026-03-01,happy\r\n", true);
    EXPECT_FALSE(noHeader.written);
    EXPECT_NE(noHeader.error.find("header"), std::string::npos);
}

TEST(DiaryExport, CommandLineImportsThenExportsTheSameFile) {
    shelltest::TempDir docs;
    auto in = docs.path / "in.csv", out = docs.path / "out.csv";
    // Written exactly as the exporter would write it, with quotes just where they are needed and
    // the entries in the exporter's order. Otherwise the byte comparison after the export could
    // not hold.
    std::string file = headerLine() +
                       "mood,2025-12-31,happy,\"New year, \"\"soon\"\"\",Today I have achieved...,"
                       "\"🎉\nparty\",,,,,\r\n"
                       "reminder,2026-01-05,,,,,Call Mum,18:00,Weekly,2,2026-01-19\r\n";
    // The temporary stream closes at the end of this statement, so the file is complete on disk
    // before the import opens it.
    std::ofstream(in, std::ios::binary) << file;
    std::string d = docs.path.string();
    EXPECT_EQ(diarycommand::run({"brivolen", "--import", in.string(), "--docs", d}), 0);
    EXPECT_EQ(diarycommand::run({"brivolen", "--export", out.string(), "--docs", d}), 0);
    EXPECT_EQ(readText(out), file);
    // The single weekly line from 5 to 19 January is stored as three rows: the 5th, 12th and 19th.
    EXPECT_EQ(apptest::plain(docs.path / "calendarInfo.db3",
                             "SELECT COUNT(*) FROM info WHERE type = 'reminder'"),
              std::vector<std::string>{"3"});

    // Opening the stream again empties the file, so this import sees just the header and an entry
    // with month 13.
    std::ofstream(in, std::ios::binary) << headerLine() << "mood,2026-13-01,sad,,,,,,,,\r\n";
    // Exit status 1 stands for a command that was understood but failed, as with a bad entry here
    // or an export name ending in .txt below. Status 2 is for a command line that is itself wrong,
    // such as --import without a file.
    EXPECT_EQ(diarycommand::run({"brivolen", "--import", in.string(), "--docs", d}), 1);
    EXPECT_EQ(
        diarycommand::run({"brivolen", "--export", (docs.path / "x.txt").string(), "--docs", d}),
        1);
    EXPECT_EQ(diarycommand::run({"brivolen", "--import"}), 2);
}

TEST(DiaryExport, AFieldIsQuotedWhenASpreadsheetWouldSplitOrTrimIt) {
    struct Case {
        std::string text, written;
    } cases[] = {
        {"plain words", "plain words"},
        {"", ""},
        {"a,b", "\"a,b\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"one\ntwo", "\"one\ntwo\""},
        {"one\rtwo", "\"one\rtwo\""},  // a lone carriage return ends a line for many readers
        {" lead", "\" lead\""},
        {"trail ", "\"trail \""},
        {"in side", "in side"},
    };
    // Quotes inside a field are doubled and the whole is wrapped: say "hi" becomes "say ""hi""". A
    // blank matters at either end but not in the middle, and an empty text stays empty instead of
    // becoming a pair of quotes.
    for (const auto& c : cases) EXPECT_EQ(dx::csvField(c.text), c.written) << c.text;
}

// The first case repeats the stored reminder; the next three change one of time, text and first
// date. The last changes the repeat to Daily, which also needs a later last date to be a valid
// line.
TEST(DiaryExport, AReminderIsAlreadyThereOnlyWhenTextTimeRepeatAndFirstDateAllMatch) {
    CalendarRun run(2026, 3, 14, 10, 0);
    stores::saveReminderGroup({occurrence(2026, 3, 15, "08:30", "Walk", 1, stores::Repeat::never)},
                              std::nullopt);
    struct Case {
        const char* line;
        int added, already;
    } cases[] = {
        {"reminder,2026-03-15,,,,,Walk,08:30,Never,1,2026-03-15", 0, 1},
        {"reminder,2026-03-15,,,,,Walk,09:30,Never,1,2026-03-15", 1, 0},
        {"reminder,2026-03-15,,,,,Run,08:30,Never,1,2026-03-15", 1, 0},
        {"reminder,2026-03-16,,,,,Walk,08:30,Never,1,2026-03-16", 1, 0},
        {"reminder,2026-03-15,,,,,Walk,08:30,Daily,1,2026-03-16", 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // Each case against the one stored reminder: what a case adds goes again.
        auto report = dx::importCsv(run.engine(), headerLine() + c.line + "\r\n", false);
        ASSERT_TRUE(report.written) << report.error;
        EXPECT_EQ(report.added, c.added);
        EXPECT_EQ(report.already, c.already);
        EXPECT_EQ(report.kept, 0);
        // The stored reminder keeps its own group, and what a case adds is expected under id 2.
        // The first case adds nothing, and the call must still return true.
        ASSERT_TRUE(stores::deleteReminderGroup(2));
    }
}

TEST(ImportRules, DatesTimesAndGroupsAreTakenOnlyInTheirOwnForm) {
    namespace rules = dx::importRules;
    using D = app::calendar::Date;
    // An empty optional means the text is refused. The form is strictly four, two and two digits:
    // " 2026-03-1" has the right length of ten characters and is still no date.
    struct DateCase {
        const char* text;
        std::optional<D> date;
    } dates[] = {
        {"2026-03-14", D{2026, 3, 14}},
        {"2024-02-29", D{2024, 2, 29}},
        {"2026-02-29", {}},
        {"2026-3-14", {}},
        {"14/03/2026", {}},
        {"2026-13-01", {}},
        {"2026-00-10", {}},
        {" 2026-03-1", {}},
    };
    for (const auto& c : dates) EXPECT_EQ(rules::isoDate(c.text), c.date) << c.text;

    // Hours run from 00 to 23 and minutes from 00 to 59, both with two digits and a colon between
    // them. A trailing blank is refused, not trimmed.
    for (const char* good : {"00:00", "08:30", "23:59"}) EXPECT_TRUE(rules::validTime(good));
    for (const char* bad : {"24:00", "12:60", "8:30", "08.30", "", "08:30 "})
        EXPECT_FALSE(rules::validTime(bad)) << bad;

    // Words are matched without regard to case, so a file edited by hand may say "weekly" or
    // "So-So". An unknown word gives no value instead of a default.
    EXPECT_EQ(rules::repeat("weekly"), stores::Repeat::weekly);
    EXPECT_EQ(rules::mood("So-So"), stores::Mood::soso);
    EXPECT_EQ(rules::repeat("Yearly"), std::nullopt);

    // count is the number of dates from first to last, or empty when the last date is refused.
    // Weekly from 14 to 28 March gives the 14th, 21st and 28th, so 3; the 27th is 13 days on and
    // no whole number of weeks. Monthly from 31 January gives 31 January, 28 February and 31
    // March.
    struct GroupCase {
        D first;
        stores::Repeat repeat;
        D last;
        std::optional<size_t> count;
    } groups[] = {
        {{2026, 3, 14}, stores::Repeat::never, {2026, 3, 14}, 1},
        {{2026, 3, 14},
         stores::Repeat::never,
         {2026, 3, 15},
         {}},  // a reminder that never repeats has one date
        {{2026, 3, 14}, stores::Repeat::daily, {2026, 3, 20}, 7},
        {{2026, 3, 14}, stores::Repeat::weekly, {2026, 3, 28}, 3},
        {{2026, 3, 14},
         stores::Repeat::weekly,
         {2026, 3, 27},
         {}},  // not a week's step from the first
        {{2026, 1, 31},
         stores::Repeat::monthly,
         {2026, 3, 31},
         3},  // February keeps its own last day
        {{2026, 3, 14}, stores::Repeat::daily, {2026, 3, 13}, {}},
        {{2000, 1, 1}, stores::Repeat::daily, {2026, 1, 1}, {}},  // far longer than any reminder
    };
    for (const auto& c : groups) {
        auto got = rules::groupDates(c.first, c.repeat, c.last);
        // Both sides become an optional count, so a refusal and a wrong number of dates fail in
        // the same comparison.
        EXPECT_EQ(got ? std::optional<size_t>(got->size()) : std::nullopt, c.count)
            << c.first.year << "-" << c.first.month << "-" << c.first.day << " repeat "
            << stores::storedNumber(c.repeat);
    }
}

TEST(ImportRules, AReminderIsTheStoredOneOnlyWhenAllFourMatch) {
    namespace rules = dx::importRules;
    // A stored group is known by its first date alone, here 15 March; its length plays no part in
    // the match.
    const rules::StoredGroup stored{"Walk", "08:30", stores::Repeat::daily, {2026, 3, 15}};
    auto line = [](const char* text, const char* time, stores::Repeat repeat, int day) {
        rules::ReminderLine l{.text = text, .time = time, .repeat = repeat};
        // Two dates are given so that the match has to pick the first: the list from the 15th
        // matches, and the one from the 16th does not. Text is compared with its case, unlike the
        // repeat and mood words, so "walk" is another reminder.
        l.dates = {{2026, 3, day}, {2026, 3, day + 1}};
        return l;
    };
    struct Case {
        rules::ReminderLine line;
        bool same;
    } cases[] = {
        {line("Walk", "08:30", stores::Repeat::daily, 15), true},
        {line("Walk", "08:31", stores::Repeat::daily, 15), false},
        {line("walk", "08:30", stores::Repeat::daily, 15), false},
        {line("Walk", "08:30", stores::Repeat::weekly, 15), false},
        {line("Walk", "08:30", stores::Repeat::daily, 16), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(rules::sameReminder(stored, c.line), c.same)
            << c.line.text << " " << c.line.time << " " << stores::storedNumber(c.line.repeat);
}

// The export written a slice at a time, as a loop without threads writes it: the same CSV and
// report as the export in one go, in a bounded number of steps, and an export ended half-way
// leaves no file behind, finished or in part.
TEST(DiaryExport, ASlicedExportWritesTheSameFilesAndLeavesNothingWhenEndedEarly) {
    CalendarRun a(2026, 3, 14, 10, 0);
    std::vector<stores::CalendarRow> rows;
    int months = 0;
    // Fourteen months from January 2025: m = 13 gives year 2026 and month 2. With a mood on each
    // day that makes 365 + 59 = 424 rows, enough for the export to need many slices. months ends
    // at 14 and goes into the step limit below.
    for (int m = 0; m < 14; ++m, ++months) {
        int year = 2025 + m / 12, month = m % 12 + 1;
        for (int day = 1; day <= app::calendar::daysInMonth(year, month); ++day)
            rows.push_back(stores::storedRow(
                stores::MoodEntry{year, month, day, stores::moods[day % 3], "Tea, \"later\"",
                                  "day " + std::to_string(day)}));
    }
    ASSERT_TRUE(stores::insertRows(rows));
    stores::saveReminderGroup({occurrence(2026, 3, 15, "08:30", "Walk", 2, stores::Repeat::never),
                               occurrence(2026, 3, 16, "08:30", "Walk", 2, stores::Repeat::never)},
                              std::nullopt);
    namespace fs = std::filesystem;
    // Matches on the start of the name, so an unfinished file whose name begins like an export's
    // is listed too and would fail the checks below. Sorted because a directory is read in no
    // fixed order.
    auto files = [&] {
        std::vector<std::string> names;
        for (const auto& f : fs::directory_iterator(a.docs.path))
            if (f.path().filename().string().rfind("brivolen-diary-", 0) == 0)
                names.push_back(f.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    };
    // Gives -1 where pdfinfo is not installed. The page comparison is then left out and the rest
    // of the test still runs.
    auto pages = [](const fs::path& pdf) {
        auto info = run("pdfinfo '" + pdf.string() + "' 2>&1");
        auto at = info.find("Pages:");
        return at == std::string::npos ? -1 : std::atoi(info.c_str() + at + 6);
    };

    std::string message;
    auto whole = dx::prepareExport({2026, 3, 14}, message);
    ASSERT_TRUE(whole) << message;
    dx::writeExport(*whole);
    ASSERT_TRUE(whole->result.ok) << whole->error;
    const std::string csv = readText(whole->csvPath);
    const int wholePages = pages(whole->pdfPath);
    // Cleared away so that the files found after the sliced export can only be its own; both
    // exports use the same names.
    fs::remove(whole->csvPath);
    fs::remove(whole->pdfPath);

    auto job = dx::prepareExport({2026, 3, 14}, message);
    ASSERT_TRUE(job);
    // With 14 months the limit below is rowCount / csvRowsPerStep + 14 + 3 + 7, in whole-number
    // division.
    const size_t rowCount = job->rows.size();
    int wholeSteps = 0;
    {
        dx::ExportSlices slices(*job);
        // step() returns true once the export is finished. The limit of 1000 turns an export that
        // never finishes into a failure instead of a hang.
        int steps = 0;
        while (!slices.step()) ASSERT_LT(++steps, 1000);
        // Counts the calls that returned false; the last call, which returned true, is not among
        // them. Stopping after exactly this many steps therefore leaves the export one call short
        // of its end, which the last loop below uses.
        wholeSteps = steps;
        // A slice is a batch of rows, a few months counted or one month drawn: the steps are
        // bounded by the diary's size.
        EXPECT_LE(steps, static_cast<int>(rowCount / dx::ExportSlices::csvRowsPerStep) + months +
                             months / 4 + 7);
        ASSERT_TRUE(slices.job().result.ok) << slices.job().error;
    }
    // Read after slices has gone, so ending a finished export must leave its files alone. The CSV
    // is compared byte for byte, the PDF by its number of pages.
    EXPECT_EQ(readText(job->csvPath), csv);
    if (wholePages >= 0) {
        EXPECT_EQ(pages(job->pdfPath), wholePages);
    }
    EXPECT_EQ(files(), (std::vector<std::string>{"brivolen-diary-2026-03-14.csv",
                                                 "brivolen-diary-2026-03-14.pdf"}));
    fs::remove(job->csvPath);
    fs::remove(job->pdfPath);

    // Ended in the CSV, half-way through, and with both files written but not yet in place.
    for (int steps : {1, wholeSteps / 2, wholeSteps}) {
        {
            // The inner block ends the export before files() looks at the folder, as the clean-up
            // happens when slices is destroyed. The same job serves a new ExportSlices in each
            // round, so an export that ended early must leave it fit to start again.
            dx::ExportSlices slices(*job);
            for (int i = 0; i < steps; ++i) ASSERT_FALSE(slices.step());
        }
        EXPECT_TRUE(files().empty()) << steps << " steps: " << ::testing::PrintToString(files());
    }
}

namespace {

// A disk that is full past `bytes` for every file this process writes: writes past it fail
// (with the signal that would end the process ignored) until this ends.
class FileSizeLimit {
  public:
    // The signal is ignored before the limit is lowered, so there is no moment when a write could
    // end the process. Just the soft limit changes; the hard one stays as it was, because an
    // ordinary process could not raise it again afterwards. The limit holds for the whole process,
    // so keep the object's scope small.
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    // Undone in reverse: the limit goes back up first, and then the signal gets its old handler.
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, oldHandler_);
    }

  private:
    rlimit saved_{};
    void (*oldHandler_)(int) = nullptr;
};

// Takes every name in the folder, not just exports, so that comparing a list from before with one
// from after shows whatever was left behind.
std::vector<std::string> folderNames(const std::filesystem::path& dir) {
    std::vector<std::string> names;
    for (const auto& f : std::filesystem::directory_iterator(dir))
        names.push_back(f.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

TEST(DiaryExport, AFullDiskGivesNoFileNoPartAndSaysSo) {
    CalendarRun run(2026, 3, 14, 10, 0);
    // 28 answers of 300 characters come to 8400 bytes, and the other fields bring the CSV to
    // somewhat over 9000. That is too much for the 2000-byte case and fits the 12000-byte one.
    for (int d = 1; d <= 28; ++d)
        stores::insertMoodEntry(2026, 2, d, stores::moods[d % 3], std::string(300, 'a'), "b", "c");
    const std::vector<std::string> before = folderNames(run.docs.path);
    // Room for neither file, and room for the CSV but not the whole report.
    struct Case {
        rlim_t room;
        bool csvFits;
    } cases[] = {{2000, false}, {12000, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.room);
        dx::ExportResult result;
        std::string pdfError, csvError;
        bool pdf = true, csv = false;
        {
            // The limit ends with this block, so the checks and the test's own output are written
            // without it.
            FileSizeLimit full(c.room);
            result = dx::exportToDocuments({2026, 3, 14});
            pdf = dx::exportTo((run.docs.path / "out.pdf").string(), pdfError);
            csv = dx::exportTo((run.docs.path / "out.csv").string(), csvError);
        }
        // Fails in both cases: the export to the documents folder needs both files, so a CSV that
        // would fit must not stay behind without its report.
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.message,
                  "The files could not be written. Please check there is space and try again.");
        EXPECT_FALSE(pdf);
        EXPECT_NE(pdfError.find("cannot write"), std::string::npos) << pdfError;
        EXPECT_EQ(csv, c.csvFits) << csvError;
        // Nothing but the whole files that fitted: no report, no part of one.
        std::vector<std::string> after = folderNames(run.docs.path);
        // The second case is meant to leave out.csv as a whole file, so it is taken out before the
        // comparison. A CSV left by the export to the documents folder has another name and would
        // still show.
        std::erase_if(after, [](const std::string& n) { return n == "out.csv"; });
        EXPECT_EQ(after, before);
    }
}

TEST(DiaryExport, APlantedLinkIsNeverWrittenThroughAndLeftoverPartsGo) {
    CalendarRun run(2026, 3, 14, 10, 0);
    namespace fs = std::filesystem;
    stores::insertMoodEntry(2026, 3, 1, stores::Mood::happy, "a", "b", "c");
    const fs::path victim = run.docs.path / "victim.txt";
    // The links below all lead to this file, so its text changes if an export writes through one
    // of them.
    std::ofstream(victim) << "mine";
    // Links under every name an export might take, and a part a killed export left an hour ago
    // beside one written just now (another export's, still being written).
    for (const char* name :
         {"brivolen-diary-2026-03-14.csv.part", "brivolen-diary-2026-03-14.pdf.part"})
        fs::create_symlink(victim, run.docs.path / name);
    // Part names carry an extra piece between the export's name and ".part", while the links above
    // have the plain names. This one belongs to another day's export, so clearing up must not
    // depend on today's date.
    const fs::path stale = run.docs.path / "brivolen-diary-2026-03-13.csv.0badf00d.part";
    const fs::path fresh = run.docs.path / "brivolen-diary-2026-03-14.pdf.12345678.part";
    std::ofstream(stale) << "half";
    std::ofstream(fresh) << "half";
    // The first entry is the access time, the second the modification time. They are set after the
    // text is written, since writing would make the file new again.
    const timespec anHourAgo[2] = {{std::time(nullptr) - 3600, 0}, {std::time(nullptr) - 3600, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, stale.c_str(), anHourAgo, 0), 0);

    auto result = dx::exportToDocuments({2026, 3, 14});
    ASSERT_TRUE(result.ok) << result.message;
    EXPECT_EQ(readText(victim), "mine");
    EXPECT_FALSE(fs::exists(stale));
    EXPECT_TRUE(fs::exists(fresh));
    EXPECT_FALSE(fs::is_symlink(run.docs.path / result.csvName));
    EXPECT_NE(readText(run.docs.path / result.csvName).find("mood,2026-03-01,happy,a,b,c"),
              std::string::npos);
}

TEST(DiaryExport, AnAnswerASpreadsheetWouldRunIsMarkedAndComesBackExact) {
    // A text starting with =, +, -, @, a tab or a carriage return gets a ' in front, which the
    // import takes off. A text that has quotes before such a character gets one more, so ''+twice
    // is written '''+twice and comes back with two. 'plain quote and a lone ' hold no such
    // character and stay as they are.
    const std::vector<std::string> answers = {"=HYPERLINK(\"http://x\",\"y\")",
                                              "+1",
                                              "-2",
                                              "@SUM(A1)",
                                              "\tTab",
                                              "\rreturn",
                                              "'=already marked",
                                              "''+twice",
                                              "'plain quote",
                                              "a=b",
                                              "",
                                              "'"};
    std::string exported;
    {
        CalendarRun a(2026, 3, 14, 10, 0);
        for (size_t i = 0; i < answers.size(); ++i)
            stores::insertMoodEntry(2026, 2, static_cast<int>(i + 1), stores::Mood::happy,
                                    answers[i], "x", "y");
        stores::saveReminderGroup(
            {occurrence(2026, 3, 20, "08:30", "=cmd|' /C calc'!A0", 1, stores::Repeat::never)},
            std::nullopt);
        auto result = dx::exportToDocuments({2026, 3, 14});
        ASSERT_TRUE(result.ok) << result.message;
        exported = readText(a.docs.path / result.csvName);
    }
    // No field the file holds starts a formula.
    for (const char* start : {",=", ",+", ",-", ",@", ",\t", ",\"\r", ",\"="})
        EXPECT_EQ(exported.find(start), std::string::npos) << start;
    // This answer also holds quotes and a comma, so the field is quoted and the mark goes inside,
    // right after the opening quote.
    EXPECT_NE(exported.find(",\"'=HYPERLINK"), std::string::npos);
    EXPECT_NE(exported.find(",'''+twice,"), std::string::npos);
    EXPECT_NE(exported.find(",'plain quote,"), std::string::npos);

    // Saved again by a spreadsheet: a byte-order mark, times with seconds.
    std::string resaved = "\xEF\xBB\xBF" + exported;
    // The seven characters of ",08:30," are replaced by a text that does not contain them, so each
    // pass leaves one match fewer and the loop ends.
    for (size_t at; (at = resaved.find(",08:30,")) != std::string::npos;)
        resaved.replace(at, 7, ",08:30:00,");
    CalendarRun b(2026, 3, 14, 10, 0);
    auto report = dx::importCsv(b.engine(), resaved, false);
    ASSERT_TRUE(report.written) << report.error;
    // bad[0] is read just when the expectation fails, which means the list has an entry.
    EXPECT_TRUE(report.bad.empty()) << report.bad[0].reason;
    auto rows = apptest::plain(b.docs.path / "calendarInfo.db3",
                               "SELECT text1, time FROM info ORDER BY id");
    ASSERT_EQ(rows.size(), answers.size() + 1);
    // Mood entries have no time of day and store 0 there, hence the "|0" after each answer.
    for (size_t i = 0; i < answers.size(); ++i) EXPECT_EQ(rows[i], answers[i] + "|0");
    // The reminder was inserted last. Its mark is gone, and the seconds the spreadsheet added have
    // been dropped from its time.
    EXPECT_EQ(rows.back(), "=cmd|' /C calc'!A0|08:30");
}

TEST(DiaryExport, TheImportRefusesDatesTheCalendarCannotShowAndEndlessLines) {
    CalendarRun run(2026, 3, 14, 10, 0);
    auto report = dx::importCsv(run.engine(),
                                headerLine() +
                                    "mood,2026-03-01,happy,,,,,,,,\r\n"
                                    "mood,0001-01-01,sad,,,,,,,,\r\n"
                                    "reminder,2199-12-30,,,,,Walk,08:30,Daily,1,2200-01-02\r\n"
                                    "mood,9999-12-31,sad,,,,,,,,\r\n",
                                false);
    EXPECT_FALSE(report.written);
    ASSERT_EQ(report.bad.size(), 3u);
    EXPECT_EQ(report.bad[0].line, 3);
    EXPECT_EQ(report.bad[1].line, 4);
    EXPECT_EQ(report.bad[2].line, 5);
    EXPECT_NE(report.bad[0].reason.find("outside the calendar"), std::string::npos);

    // A file with no line ends is refused once a line passes the limit, not held whole.
    auto endless = dx::importFile(run.engine(), "/dev/zero", false);
    EXPECT_FALSE(endless.written);
    EXPECT_NE(endless.error.find("line 1 is longer than"), std::string::npos) << endless.error;
    // 2 << 20 is 2,097,152 characters, more than a line may have. Even with bad lines passed over,
    // this stops the import as a whole: the message is in error, and the entry is not merely left
    // out.
    std::istringstream longLine(headerLine() + "mood,2026-03-02,happy," +
                                std::string(2 << 20, 'x') + ",,,,,,,\r\n");
    auto tooLong = dx::importStream(run.engine(), longLine, true);
    EXPECT_FALSE(tooLong.written);
    EXPECT_NE(tooLong.error.find("line 2 is longer than"), std::string::npos) << tooLong.error;
    // Covers all three imports above, which share this run: none of them may have stored a mood.
    EXPECT_TRUE(moodRows(run.docs.path).empty());
}
