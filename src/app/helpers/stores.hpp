#pragma once
// The three on-device databases in the documents folder and every statement the app runs on
// them. Each function opens its file, runs its statements and closes it again; every value goes
// in as a bound text parameter, in the forms below (numbers as decimal text without leading
// zeros, flags as "true"/"false"). A failing statement writes one log line with SQLite's
// message; the write functions also return whether they succeeded, and the reads give a `Read`
// that tells what they found from why they found nothing. Event thread only.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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
    bool begin() { return exec("BEGIN"); }
    bool commit() { return exec("COMMIT"); }
    bool rollback() { return exec("ROLLBACK"); }
    /// SQLite's message for the last failure on this connection.
    std::string errorMessage() const;
    /// Writes "stores: FILE: WHAT: SQLite's message" to the log.
    void logError(const std::string& what) const;
    /// Whether failures of `prepare`/`exec` are logged (the creation batch expects one).
    bool quiet = false;

  private:
    friend class Statement;
    std::string name_;
    sqlite3* db_ = nullptr;
};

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
/// A stored text read as a number the way readers compare and count ("06:30" is none).
std::optional<double> toNumber(const std::string& text);
/// A stored text read as a whole number ("7", " 7", "07", "7.0"): none for "", "7.5", text or
/// a magnitude beyond 1e9, so every reader of counts, indices, groups and dates agrees.
std::optional<int> toWholeNumber(const std::string& text);

/// Creates the three tables in the order highScore, appInfo, calendarInfo, with the settings
/// seed row in the same batch; on later starts the tables exist and nothing changes. Every
/// start also makes sure the diary has its indexes (by date, by reminder group), which older
/// files gain this way; an index changes no column, row or table of the file.
void createAll();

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

/// A finished game of highScore.db3.
struct ScoreRow {
    std::int64_t id = 0;
    std::string score, date, run;
};
/// Inserts a finished game: `score` as decimal text, date "2014-01-01", run "1".
bool insertScore(int score);
/// Every game in stored order.
Read<std::vector<ScoreRow>> readScores();

/// One row of calendarInfo.db3 as it is stored: a mood entry (`type` "mood") or a reminder
/// occurrence, every column its stored text.
struct CalendarRow {
    std::int64_t id = 0;
    std::string year, month, day, time, type, mood, text1, text2, text3, sound, curRepeat, repeatId,
        notificationId;
    bool isMood() const { return type == "mood"; }
};

/// A day's mood entry as the app writes it.
struct MoodEntry {
    int year = 0, month = 0, day = 0;
    int mood = 1;  ///< 1 sad, 2 so-so, 3 happy
    /// What the user is looking forward to, has achieved and is grateful for.
    std::string lookingForward, achieved, grateful;
};

/// One occurrence of a reminder as the app writes it.
struct Reminder {
    int year = 0, month = 0, day = 0;
    std::string time;  ///< "06:30"
    std::string text;
    int sound = 1;      ///< 1-based index into the reminder sounds
    int curRepeat = 1;  ///< 1 Never, 2 Daily, 3 Weekly, 4 Monthly
    int repeatId = 1;   ///< the reminder group
    int notificationId = 1;
};
using ReminderOccurrence = Reminder;

/// A column of calendarInfo.db3's `info` after `id`, in stored order: its name, where a row
/// keeps it, and the text a mood entry and a reminder store in it. The one list that every
/// statement on the diary is built from.
struct DiaryColumn {
    const char* name;
    std::string CalendarRow::*stored;
    std::string (*ofMood)(const MoodEntry&);
    std::string (*ofReminder)(const Reminder&);
    /// Saving a day's mood again rewrites this column (the date, time and kind stay).
    bool rewrittenBySave = false;
};
/// The diary's columns, in stored order.
const std::vector<DiaryColumn>& diaryColumns();
/// The stored texts of a mood entry, in column order.
std::vector<std::string> columnTexts(const MoodEntry& entry);
/// The stored texts of a reminder occurrence, in column order.
std::vector<std::string> columnTexts(const Reminder& reminder);
/// The row a mood entry or a reminder occurrence is stored as (its id 0).
CalendarRow storedRow(const MoodEntry& entry);
CalendarRow storedRow(const Reminder& reminder);
/// Every row, in stored order.
Read<std::vector<CalendarRow>> readCalendar();
/// The rows whose `month` is the given month's text ("3").
Read<std::vector<CalendarRow>> readCalendarMonth(int month);
/// The rows whose year and month read as whole numbers from `first` to `last` month
/// (year * 12 + month - 1, inclusive), in stored order: what the calendar shows.
Read<std::vector<CalendarRow>> readCalendarMonths(int firstYear, int firstMonth, int lastYear,
                                                  int lastMonth);
/// The rows whose `month` is the given month's text and whose year reads as `year`, in stored
/// order: the month a mood save looks at.
Read<std::vector<CalendarRow>> readCalendarMonthOf(int year, int month);
/// The rows that are not mood entries dated from the given day on (year, month and day read
/// as numbers), in stored order, leaving out the reminder rows of `leftOutGroup`: the
/// reminders that may still need a notification.
Read<std::vector<CalendarRow>> readRemindersFrom(int year, int month, int day,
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
/// As above, from its parts; `mood` is 1 sad, 2 so-so, 3 happy.
bool insertMoodEntry(int year, int month, int day, int mood, const std::string& text1,
                     const std::string& text2, const std::string& text3);
/// Sets mood and answers of the row `id` to the entry's; its date, time and type stay.
bool updateMoodEntry(std::int64_t id, const MoodEntry& entry);
/// As above, from its parts.
bool updateMoodEntry(std::int64_t id, int mood, const std::string& text1, const std::string& text2,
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
    std::string mood;  ///< as stored: "1" sad, "2" so-so, "3" happy
};
/// The mood entries of the given years (every year when `years` is empty), one per date (the
/// one stored last), in no particular order. Reads only the mood entries' date index, so the
/// reminders and the answers are never touched.
Read<std::vector<MoodDay>> readMoodDays(const std::vector<int>& years);

/// Inserts rows as they stand (each gets the next id, the given one is ignored) as one
/// transaction: all of them or none; true when it committed. The import's one write.
bool insertRows(const std::vector<CalendarRow>& rows);

/// The next reminder group: one more than the largest numeric repeatId, 1 when none is numeric.
int nextReminderGroup(const std::vector<CalendarRow>& rows);
/// Today's mood entry among a month's rows: year and day equal as numbers, time numerically 0;
/// the last such row. Nothing when there is none.
std::optional<CalendarRow> findMoodEntry(const std::vector<CalendarRow>& monthRows, int year,
                                         int day);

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
