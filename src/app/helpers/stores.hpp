#pragma once
// The three on-device databases in the documents folder and every statement the app runs on
// them. Each function opens its file, runs its statements and closes it again; every value goes
// in as a bound text parameter, in the forms below (numbers as decimal text without leading
// zeros, flags as "true"/"false"). A failing statement writes one log line with SQLite's
// message; the write functions also return whether they succeeded, and the reads give a `Read`
// that tells what they found from why they found nothing. A read-then-write holds the file's
// `WriteLock`, so that another process (a second window, an import) waits rather than writes
// between them. Event thread only.
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <limits>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace engine::system {
class System;
}

struct sqlite3;
struct sqlite3_stmt;

namespace app::stores {

/// Why a read gave no value: the file was read and holds no such row, or it could not be read
/// (the store has logged SQLite's message).
enum class ReadFault { noRow, unreadable };

/// What a read of the databases gives: its value, or its fault. A list read that finds no rows
/// has a value, the empty list; only a single-row read can find `noRow`.
template <class T>
class Read {
  public:
    Read(T value) : value_(std::move(value)) {}
    Read(ReadFault fault) : fault_(fault) {}

    bool ok() const { return value_.has_value(); }
    explicit operator bool() const { return ok(); }
    /// Nothing was read because the file or a statement failed.
    bool unreadable() const { return !ok() && fault_ == ReadFault::unreadable; }
    bool noRow() const { return !ok() && fault_ == ReadFault::noRow; }

    /// The value; only when `ok()`.
    const T& operator*() const& { return *value_; }
    T&& operator*() && { return std::move(*value_); }
    const T* operator->() const { return &*value_; }
    /// The value, or `fallback` when there is none.
    T valueOr(T fallback) const& { return value_ ? *value_ : std::move(fallback); }
    T valueOr(T fallback) && { return value_ ? std::move(*value_) : std::move(fallback); }

  private:
    std::optional<T> value_;
    ReadFault fault_ = ReadFault::noRow;
};

inline constexpr const char* appInfoFile = "appInfo.db3";
inline constexpr const char* highScoreFile = "highScore.db3";
inline constexpr const char* calendarFile = "calendarInfo.db3";
/// The person's safety plan, kept apart from the diary; made at its first save.
inline constexpr const char* safetyPlanFile = "safetyPlan.db3";

class Statement;

/// One opening of a database file (created when missing); closed when this ends. A transaction
/// left open is rolled back by the close.
class Connection {
  public:
    /// `name` is the file in the documents folder ("appInfo.db3").
    explicit Connection(const std::string& name);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    bool isOpen() const { return db_ != nullptr; }
    const std::string& name() const { return name_; }
    /// Prepares one statement; an invalid Statement (logged) on failure.
    Statement prepare(const std::string& sql);
    /// Runs a statement without values; false (logged) on failure.
    bool exec(const std::string& sql);
    /// Takes the file's write lock up front (`BEGIN IMMEDIATE`), so that what is read next
    /// stays true until the commit; another process's writer waits for it. Inside a held
    /// `WriteLock` this opens a savepoint of the lock's transaction instead.
    bool begin();
    bool commit();
    bool rollback();
    /// SQLite's message for the last failure on this connection.
    std::string errorMessage() const;
    /// Writes "stores: FILE: WHAT: SQLite's message" to the log.
    void logError(const std::string& what) const;
    /// Whether failures of `prepare`/`exec` are logged (the creation batch expects one).
    bool quiet = false;

  private:
    friend class Statement;
    friend class WriteLock;
    std::string name_;
    sqlite3* db_ = nullptr;
    /// The opening of a held WriteLock, which this shares and leaves open.
    bool borrowed_ = false;
    /// A savepoint this opened inside the lock's transaction and has not ended yet.
    bool savepoint_ = false;
};

/// One writer at a time: holds a file's write lock (`BEGIN IMMEDIATE`) from its making to its
/// commit. Every store function that runs on that file meanwhile uses the lock's opening, so a
/// save reads what it decides on under the lock and writes it before anyone else can. A second
/// process waits for the lock (up to the busy timeout) instead of failing. Ended without a
/// commit, everything done under it is rolled back. Event thread; one per file at a time.
class WriteLock {
  public:
    explicit WriteLock(const std::string& name);
    ~WriteLock();
    WriteLock(const WriteLock&) = delete;
    WriteLock& operator=(const WriteLock&) = delete;
    /// Whether the lock is held.
    bool ok() const { return held_; }
    /// Commits and lets go of the lock; false (logged) when the commit failed.
    bool commit();

  private:
    Connection db_;
    bool held_ = false;
};

/// How long a WriteLock waits for another process's lock before it gives up, in milliseconds.
inline constexpr int busyTimeoutMs = 3000;
/// How long any other opening waits for another process's commit, in milliseconds.
inline constexpr int readerWaitMs = 250;

/// A prepared statement of a Connection, finalised when this ends.
class Statement {
  public:
    Statement() = default;
    ~Statement();
    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&& other) noexcept;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool isValid() const { return stmt_ != nullptr; }
    /// Binds the 1-based parameter `index` to a text.
    Statement& bind(int index, const std::string& text);
    /// Binds parameters 1, 2, ... in order.
    Statement& bindAll(const std::vector<std::string>& texts);
    /// Advances to the next row: true while one is ready; false when done or failed (logged).
    bool step();
    /// Runs a statement that returns no rows; true when it completed.
    bool run();
    /// False once a bind or step failed.
    bool ok() const { return ok_; }
    /// Clears the bindings and rewinds, to run again with new values.
    void reset();
    /// A column of the current row by name: its text, nothing when NULL or absent.
    std::optional<std::string> column(const std::string& name) const;
    /// As `column`, with "" for NULL or absent.
    std::string text(const std::string& name) const { return column(name).value_or(""); }
    /// The text of the 0-based column `index` of the current row, without a copy: valid until
    /// the next step; empty for NULL. For reads of many rows.
    std::string_view textAt(int index) const;
    /// The 0-based column `index` of the current row as a whole number (0 for NULL).
    std::int64_t integerAt(int index) const;
    /// The row id of the current row's `id` column.
    std::int64_t id() const;

  private:
    friend class Connection;
    Statement(Connection* connection, sqlite3_stmt* stmt, std::string sql)
        : connection_(connection), stmt_(stmt), sql_(std::move(sql)) {}
    void fail(const char* what);
    Connection* connection_ = nullptr;
    sqlite3_stmt* stmt_ = nullptr;
    std::string sql_;
    std::vector<std::string> columns_;
    bool ok_ = true;
};

/// Decimal text of a number in the stored forms: 7 -> "7", 0.5 -> "0.5", 1.0 -> "1".
std::string numberText(double value);
/// A stored text read as a decimal number the way readers compare and count ("06:30" and
/// "0x10" are none).
std::optional<double> toNumber(const std::string& text);
/// A stored text read as a whole number ("7", " 7", "07", "7.0"): none for "", "7.5", text,
/// "0x10", "1e9" or a magnitude beyond 1e9, so every reader of counts, indices, groups and
/// dates agrees.
std::optional<int> toWholeNumber(const std::string& text);

/// Creates the three tables in the order highScore, appInfo, calendarInfo, with the settings
/// seed row in the same batch; on later starts the tables exist and nothing changes. Every
/// start also makes sure the diary has its indexes (by date, by reminder group), which older
/// files gain this way; an index changes no column, row or table of the file.
void createAll();

/// Keeps the platform whose documents folder holds the files and which hears every commit:
/// given once at start, before any store is opened, and kept until the next start.
void useDocuments(engine::system::System& system);

/// The full path of a file in the documents folder given to `useDocuments`.
std::string documentsPath(const std::string& name);

/// The settings row of appInfo.db3; columns are absent when NULL.
struct AppInfoRow {
    std::int64_t id = 0;
    std::optional<std::string> tutorial, rate, info, volume, song;
};
/// Reads row 1 of appInfo.db3.
Read<AppInfoRow> readAppInfo();
/// How many rows appInfo.db3 holds (the app keeps exactly one).
Read<std::int64_t> countAppInfoRows();
/// Sets `tutorial` of row 1 to "true".
bool setTutorialShown();
/// Sets `volume` of row 1 to the fraction as decimal text.
bool setVolume(double volume);

/// The name remembered for the report's title page; `noRow` when none is.
Read<std::string> readReportName();
/// Keeps `name` for the next report's title page (in a table of its own in appInfo.db3).
bool rememberReportName(const std::string& name);
/// Forgets the remembered name, if any.
bool forgetReportName();
/// The accessibility settings of appInfo.db3 by name ("reduceMotion" -> "true"); the settings
/// never changed are absent.
Read<std::map<std::string, std::string>> readAccessibility();
/// Stores one accessibility setting, replacing what it held.
bool setAccessibility(const std::string& setting, const std::string& value);

/// A finished game of highScore.db3.
struct ScoreRow {
    std::int64_t id = 0;
    std::string score, date, run;
};
/// Inserts a finished game: `score` as decimal text, date "2014-01-01", run "1".
bool insertScore(int score);
/// Every game in stored order.
Read<std::vector<ScoreRow>> readScores();

/// A day's mood, by the number the diary keeps for it in `mood`. A mood read from a row holds
/// whatever whole number the row stores (or `notWhole`), so a value that is none of these three
/// stays as it is and each reader decides what it stands for.
enum class Mood : int { sad = 1, soso = 2, happy = 3 };
/// How a reminder repeats, by the number the diary keeps in `curRepeat`; also the kind's place
/// among the repeat kinds the editor offers (from 1). A read reminder holds whatever whole
/// number its row stores, as a mood does.
enum class Repeat : int { never = 1, daily, weekly, monthly };
/// The moods from sad to happy.
inline constexpr Mood moods[] = {Mood::sad, Mood::soso, Mood::happy};
/// The number a mood or a repeat kind is stored as.
constexpr int storedNumber(Mood mood) {
    return static_cast<int>(mood);
}
constexpr int storedNumber(Repeat repeat) {
    return static_cast<int>(repeat);
}
/// Where a mood stands among `moods` (0 sad, 1 so-so, 2 happy), and a repeat kind among the
/// editor's kinds (0 `never`), for tables kept in that order; a value that is neither gives an
/// index past the end of every such table.
constexpr std::size_t moodIndex(Mood mood) {
    return static_cast<std::size_t>(static_cast<long long>(storedNumber(mood)) -
                                    storedNumber(Mood::sad));
}
constexpr std::size_t repeatIndex(Repeat repeat) {
    return static_cast<std::size_t>(static_cast<long long>(storedNumber(repeat)) -
                                    storedNumber(Repeat::never));
}
/// The repeat kind at a place among the editor's kinds.
constexpr Repeat repeatAt(std::size_t index) {
    return static_cast<Repeat>(static_cast<int>(index) + storedNumber(Repeat::never));
}

/// A day's mood entry as the app writes it.
struct MoodEntry {
    int year = 0, month = 0, day = 0;
    Mood mood = Mood::sad;
    /// What the user is looking forward to, has achieved and is grateful for.
    std::string lookingForward, achieved, grateful;
};

/// One occurrence of a reminder as the app writes it.
struct Reminder {
    int year = 0, month = 0, day = 0;
    std::string time;  ///< "06:30"
    std::string text;
    int sound = 1;  ///< 1-based index into the reminder sounds
    Repeat curRepeat = Repeat::never;
    int repeatId = 1;  ///< the reminder group
    int notificationId = 1;
};
using ReminderOccurrence = Reminder;

/// What a number of a read mood entry or reminder holds where its stored text is no whole
/// number (" 7", "07" and "7.0" are 7): below every range a reader takes, so each reader's
/// rule for a value out of range covers it. The calendar places such a date on no day, the
/// reminders read it as 1 January 1970 part by part (so it is past), a mood mark takes it as
/// any unknown mood, a sound or a repeat as the first one, a group as none.
inline constexpr int notWhole = std::numeric_limits<int>::min();
/// VALUE, or FALLBACK where it is `notWhole`.
inline int wholeOr(int value, int fallback) {
    return value == notWhole ? fallback : value;
}
/// A stored `mood` or `curRepeat` text as it reads: the whole number it holds, whatever that
/// is, or `notWhole`; and the digits a mood or repeat kind is stored as ("3").
Mood storedMood(const std::string& text);
Repeat storedRepeat(const std::string& text);
std::string storedText(Mood mood);
std::string storedText(Repeat repeat);

/// A diary row as the screens read it, parsed once: a mood entry where its type is "mood",
/// otherwise a reminder occurrence. Every row is kept, whatever its numbers hold.
struct DiaryEntry {
    std::int64_t id = 0;
    std::variant<MoodEntry, Reminder> value;
    /// The stored time reads as the number 0, as the app writes a mood entry's: only such a row
    /// is the day's mood entry that saving again rewrites.
    bool untimed = false;
    /// The stored time as it stands ("0" for a mood the app saved, "08:30" for one imported).
    std::string storedTime;

    bool isMood() const { return std::holds_alternative<MoodEntry>(value); }
    /// Only when `isMood()`.
    const MoodEntry& mood() const { return std::get<MoodEntry>(value); }
    /// Only when not `isMood()`.
    const Reminder& reminder() const { return std::get<Reminder>(value); }
    int year() const;
    int month() const;
    int day() const;
};

/// A column of calendarInfo.db3's `info` after `id`, in stored order: its name, the text a mood
/// entry and a reminder store in it, and where each keeps it when read.
struct DiaryColumn {
    /// Where a read entry keeps a column: nowhere, as a whole number, as the stored text, or as
    /// a mood or repeat kind (read as its whole number).
    template <class Entry>
    using Place = std::variant<std::monostate, int Entry::*, std::string Entry::*, Mood Entry::*,
                               Repeat Entry::*>;

    const char* name;
    std::string (*ofMood)(const MoodEntry&);
    std::string (*ofReminder)(const Reminder&);
    /// Saving a day's mood again rewrites this column (the date, time and kind stay).
    bool rewrittenBySave = false;
    /// Where a mood entry and a reminder read from the stored row keep this column; a whole
    /// number that does not read as one is `notWhole`.
    Place<MoodEntry> inMood = {};
    Place<Reminder> inReminder = {};
    /// What the rows of a file from before this column hold in it once the store has added the
    /// column on opening the file; NULL (read as "") where none is given.
    const char* olderRows = nullptr;
};
/// The diary's columns, in stored order: the one list that the table's creation, every
/// statement on the diary, a stored row's cells and every read into an entry are built from.
/// A column added here, with the text each kind stores in it, is made, stored, read and
/// written without another line; a diary from before it gains it when it is next opened. Numbers as
/// decimal text; a mood entry has time "0", mood "1" marks every reminder, and the columns a kind
/// does not use hold "" (a reminder's second and third answers, a mood's sound and repeat).
inline constexpr DiaryColumn diaryTable[] = {
    {.name = "year",
     .ofMood = [](const MoodEntry& e) { return std::to_string(e.year); },
     .ofReminder = [](const Reminder& r) { return std::to_string(r.year); },
     .inMood = &MoodEntry::year,
     .inReminder = &Reminder::year},
    {.name = "month",
     .ofMood = [](const MoodEntry& e) { return std::to_string(e.month); },
     .ofReminder = [](const Reminder& r) { return std::to_string(r.month); },
     .inMood = &MoodEntry::month,
     .inReminder = &Reminder::month},
    {.name = "day",
     .ofMood = [](const MoodEntry& e) { return std::to_string(e.day); },
     .ofReminder = [](const Reminder& r) { return std::to_string(r.day); },
     .inMood = &MoodEntry::day,
     .inReminder = &Reminder::day},
    {.name = "time",
     .ofMood = [](const MoodEntry&) { return std::string("0"); },
     .ofReminder = [](const Reminder& r) { return r.time; },
     .inReminder = &Reminder::time},
    {.name = "type",
     .ofMood = [](const MoodEntry&) { return std::string("mood"); },
     .ofReminder = [](const Reminder&) { return std::string("reminder"); }},
    {.name = "mood",
     .ofMood = [](const MoodEntry& e) { return storedText(e.mood); },
     .ofReminder = [](const Reminder&) { return storedText(Mood::sad); },
     .rewrittenBySave = true,
     .inMood = &MoodEntry::mood},
    {.name = "text1",
     .ofMood = [](const MoodEntry& e) { return e.lookingForward; },
     .ofReminder = [](const Reminder& r) { return r.text; },
     .rewrittenBySave = true,
     .inMood = &MoodEntry::lookingForward,
     .inReminder = &Reminder::text},
    {.name = "text2",
     .ofMood = [](const MoodEntry& e) { return e.achieved; },
     .ofReminder = [](const Reminder&) { return std::string(); },
     .rewrittenBySave = true,
     .inMood = &MoodEntry::achieved},
    {.name = "text3",
     .ofMood = [](const MoodEntry& e) { return e.grateful; },
     .ofReminder = [](const Reminder&) { return std::string(); },
     .rewrittenBySave = true,
     .inMood = &MoodEntry::grateful},
    {.name = "sound",
     .ofMood = [](const MoodEntry&) { return std::string(); },
     .ofReminder = [](const Reminder& r) { return std::to_string(r.sound); },
     .inReminder = &Reminder::sound},
    {.name = "curRepeat",
     .ofMood = [](const MoodEntry&) { return std::string(); },
     .ofReminder = [](const Reminder& r) { return storedText(r.curRepeat); },
     .inReminder = &Reminder::curRepeat},
    {.name = "repeatId",
     .ofMood = [](const MoodEntry&) { return std::string("1"); },
     .ofReminder = [](const Reminder& r) { return std::to_string(r.repeatId); },
     .inReminder = &Reminder::repeatId},
    {.name = "notificationId",
     .ofMood = [](const MoodEntry&) { return std::string("1"); },
     .ofReminder = [](const Reminder& r) { return std::to_string(r.notificationId); },
     .inReminder = &Reminder::notificationId},
};
/// The diary's columns, in stored order.
constexpr std::span<const DiaryColumn> diaryColumns() {
    return diaryTable;
}
/// The position of the column `name` in the table, worked out when compiled: a name the table
/// lacks does not compile.
consteval std::size_t diaryColumn(std::string_view name) {
    for (std::size_t i = 0; i < std::size(diaryTable); ++i)
        if (diaryTable[i].name == name) return i;
    throw "the diary has no such column";
}

/// One row of calendarInfo.db3 as it is stored: a mood entry (`type` "mood") or a reminder
/// occurrence, every column its stored text, in the table's order.
struct CalendarRow {
    std::int64_t id = 0;
    std::array<std::string, std::size(diaryTable)> cells;

    /// A row whose cells are the given texts (by column position), the others "".
    static CalendarRow with(std::initializer_list<std::pair<std::size_t, std::string>> texts,
                            std::int64_t id = 0);
    std::string& operator[](std::size_t column) { return cells[column]; }
    const std::string& operator[](std::size_t column) const { return cells[column]; }
    bool isMood() const;
};

/// The columns that code outside the table reads from a stored row by name.
namespace col {
inline constexpr std::size_t year = diaryColumn("year"), month = diaryColumn("month"),
                             day = diaryColumn("day"), time = diaryColumn("time"),
                             type = diaryColumn("type"), mood = diaryColumn("mood"),
                             text1 = diaryColumn("text1"), text2 = diaryColumn("text2"),
                             text3 = diaryColumn("text3"), sound = diaryColumn("sound"),
                             curRepeat = diaryColumn("curRepeat"),
                             repeatId = diaryColumn("repeatId"),
                             notificationId = diaryColumn("notificationId");
}  // namespace col

/// The stored texts of a mood entry, in column order.
std::vector<std::string> columnTexts(const MoodEntry& entry);
/// The stored texts of a reminder occurrence, in column order.
std::vector<std::string> columnTexts(const Reminder& reminder);
/// The row a mood entry or a reminder occurrence is stored as (its id 0).
CalendarRow storedRow(const MoodEntry& entry);
CalendarRow storedRow(const Reminder& reminder);
/// A stored row read into its entry; the columns its kind does not use are not read.
DiaryEntry diaryEntry(CalendarRow row);
/// The entry a stored mood row holds, whatever its type says.
MoodEntry moodEntryOf(const CalendarRow& row);
/// Every row, in stored order.
Read<std::vector<CalendarRow>> readCalendar();
/// Whether the diary holds no row at all (neither a mood nor a reminder).
Read<bool> diaryIsEmpty();
/// Hands every row to `each` in stored order, one at a time, so that a diary of any length is
/// read in the memory of one row; only the rows that are not mood entries when
/// `onlyReminders`. False when the read failed (the rows handed so far stand).
bool eachCalendarRow(const std::function<void(const CalendarRow&)>& each,
                     bool onlyReminders = false);
/// The rows whose `month` is the given month's text ("3").
Read<std::vector<CalendarRow>> readCalendarMonth(int month);
/// The rows whose year and month read as whole numbers from `first` to `last` month
/// (year * 12 + month - 1, inclusive), in stored order: what the calendar shows.
Read<std::vector<DiaryEntry>> readCalendarMonths(int firstYear, int firstMonth, int lastYear,
                                                 int lastMonth);
/// The same rows as they are stored, every column its text: what the export writes out.
Read<std::vector<CalendarRow>> readStoredMonths(int firstYear, int firstMonth, int lastYear,
                                                int lastMonth);
/// The rows whose `month` is the given month's text and whose year reads as `year`, in stored
/// order: the month a mood save looks at.
Read<std::vector<DiaryEntry>> readCalendarMonthOf(int year, int month);
/// The rows that are not mood entries dated from the given day on (year, month and day read
/// as numbers), in stored order, leaving out the reminder rows of `leftOutGroup`: the
/// reminders that may still need a notification.
Read<std::vector<DiaryEntry>> readRemindersFrom(int year, int month, int day,
                                                std::optional<int> leftOutGroup);
/// Whether any row that is not a mood entry is dated before the given day, or has a date that
/// is not a number (leaving out the reminder rows of `leftOutGroup`).
Read<bool> anyReminderBefore(int year, int month, int day, std::optional<int> leftOutGroup);
/// The next reminder group of the stored diary, as `nextReminderGroup` of every row but the
/// reminder rows of `leftOutGroup`, found by walking the group index from the top.
Read<int> nextStoredReminderGroup(std::optional<int> leftOutGroup);
/// Inserts a mood entry for a date: time "0", type "mood", sound and curRepeat "",
/// repeatId and notificationId "1".
bool insertMoodEntry(const MoodEntry& entry);
/// As above, from its parts.
bool insertMoodEntry(int year, int month, int day, Mood mood, const std::string& text1,
                     const std::string& text2, const std::string& text3);
/// Sets mood and answers of the row `id` to the entry's; its date, time and type stay.
bool updateMoodEntry(std::int64_t id, const MoodEntry& entry);
/// As above, from its parts.
bool updateMoodEntry(std::int64_t id, Mood mood, const std::string& text1, const std::string& text2,
                     const std::string& text3);

/// Inserts the occurrences on one opening of the file, one statement each; true when all went in.
bool insertReminders(const std::vector<ReminderOccurrence>& occurrences);
/// Deletes the reminder rows of a group (mood entries stay whatever their repeatId).
bool deleteReminderGroup(int repeatId);

/// Writes a reminder as one transaction: the rows of `replacedGroup` (an edited reminder) go
/// and the occurrences come in together, or nothing changes; true when it committed.
bool saveReminderGroup(const std::vector<ReminderOccurrence>& occurrences,
                       std::optional<int> replacedGroup);

/// One date's mood, as the trends screen reads it: the date's last stored mood entry.
struct MoodDay {
    int year = 0, month = 0, day = 0;
    /// `notWhole` where the stored mood is no whole number.
    Mood mood = static_cast<Mood>(notWhole);
};
/// The mood entries of the given years (every year when `years` is empty), one per date (the
/// one stored last), in no particular order. Reads only the mood entries' date index, so the
/// reminders and the answers are never touched.
Read<std::vector<MoodDay>> readMoodDays(const std::vector<int>& years);

/// The months (year, month) that have a mood entry, oldest first: what the PDF report reads
/// one at a time. Reads only the mood entries' date index.
Read<std::vector<std::pair<int, int>>> readMoodMonths();

/// One year's mood totals as the trends screen keeps them: stale once a mood row of that year
/// was written since `summary` was stored.
struct MoodYear {
    int year = 0;
    bool stale = true;
    std::string summary;  ///< the trends screen's own text; empty while stale
};
/// Every year that holds a mood entry, oldest first.
Read<std::vector<MoodYear>> readMoodYears();
/// Stores a year's worked-out totals and clears its stale mark; an empty `summary` forgets the
/// year (it holds no mood entry any more). True when it was written.
bool storeMoodYear(int year, const std::string& summary);

/// Inserts rows as they stand (each gets the next id, the given one is ignored) as one
/// transaction: all of them or none; true when it committed. The import's one write.
bool insertRows(const std::vector<CalendarRow>& rows);

/// The import's reading and writing of the diary, a row at a time on one opening, so that a
/// file of any length needs no more memory than one line: open it under the diary's
/// `WriteLock` (it then shares the lock's opening). The statements are prepared once.
class DiaryMerge {
  public:
    DiaryMerge();
    ~DiaryMerge();
    DiaryMerge(const DiaryMerge&) = delete;
    DiaryMerge& operator=(const DiaryMerge&) = delete;
    /// Whether the file and every statement opened.
    bool ok() const { return ok_; }
    /// The largest row id when it opened: rows above it were added by this merge.
    std::int64_t firstNewId() const { return lastId_ + 1; }
    /// The rows whose year, month and day read as whole numbers equal the day's, in stored
    /// order.
    Read<std::vector<CalendarRow>> rowsOn(int year, int month, int day);
    /// The reminder rows whose repeatId reads as `group`, in stored order.
    Read<std::vector<CalendarRow>> groupRows(int group);
    /// Inserts a row as it stands (its id is ignored); false (logged) when refused.
    bool insert(const CalendarRow& row);
    /// The line a key (a day number) was first noted for; notes `line` when it is the first.
    /// Kept in a table of the opening's own, so a long file costs no memory.
    Read<std::optional<int>> noteLine(std::int64_t key, int line);

  private:
    Connection db_;
    Statement insert_, day_, group_, noteFind_, noteAdd_;
    std::int64_t lastId_ = 0;
    bool ok_ = false;
};

/// The next reminder group: one more than the largest numeric repeatId, 1 when none is numeric.
int nextReminderGroup(const std::vector<CalendarRow>& rows);
/// Today's mood entry among a month's entries: year and day equal, time numerically 0; the
/// last such entry. Nothing when there is none.
std::optional<DiaryEntry> findMoodEntry(const std::vector<DiaryEntry>& monthEntries, int year,
                                        int day);

/// The passcode lock's row of appInfo.db3 (table `passcodeLock`, made on every start, so older
/// files gain it). The passcode itself is never stored: only its hash and how it was made.
struct PasscodeRow {
    std::string hash;  ///< hex; empty while the lock is off
    std::string salt;  ///< hex; made once for this device and kept
    std::string opsLimit, memLimit;
    int lockAfter = 0;           ///< minutes away before the app locks
    bool showText = false;       ///< reminders show their text while locked
    int wrongTries = 0;          ///< wrong passcodes in a row
    std::int64_t lastWrong = 0;  ///< wall-clock seconds of the last wrong one
};
/// The lock's row; the defaults above when there is none yet.
Read<PasscodeRow> readPasscode();
/// Writes the lock's whole row.
bool writePasscode(const PasscodeRow& row);
/// Removes the three databases and makes them new, as on a first start; true when every file
/// went.
bool eraseAll();

/// One entry of the safety plan as it is stored: its section (1 to 7), its text or name and,
/// for people and services, its number.
struct SafetyPlanRow {
    int section = 1;
    std::string text, number;
    friend bool operator==(const SafetyPlanRow&, const SafetyPlanRow&) = default;
};
/// The plan's entries, section by section, each in the person's order. A folder without the
/// plan's file, or a file without its table, holds the empty plan; the read never makes either.
Read<std::vector<SafetyPlanRow>> readSafetyPlan();
/// Replaces the stored plan by `rows` (in their order) as one transaction: the whole new plan
/// or the old one stays; true when it committed. Makes the file and its table when missing.
bool saveSafetyPlan(const std::vector<SafetyPlanRow>& rows);

}  // namespace app::stores
