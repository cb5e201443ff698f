#include "app/helpers/stores.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>

#include "engine/core/Log.hpp"
#include "engine/core/NumberText.hpp"
#include "engine/system/System.hpp"

namespace app::stores {

namespace {

// The platform the databases are kept on, given once at start.
engine::system::System* documents = nullptr;

engine::system::System& platform() {
    return *documents;
}

// The openings of the write locks held now, by file name: the event thread's only.
std::vector<std::pair<std::string, sqlite3*>>& heldLocks() {
    static std::vector<std::pair<std::string, sqlite3*>> held;
    return held;
}

}  // namespace

Connection::Connection(const std::string& name) : name_(name) {
    for (const auto& [file, db] : heldLocks())
        if (file == name) {
            db_ = db;
            borrowed_ = true;
            return;
        }
    std::string path = platform().documentsPath(name);
    // Only the event thread touches the databases, so SQLite's own locking is not needed.
    if (sqlite3_open_v2(path.c_str(), &db_,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK) {
        logError("open");
        sqlite3_close(db_);
        db_ = nullptr;
        return;
    }
    // Another process (a second window, an import from the command line) may be committing:
    // wait a moment for it rather than fail with "database is locked". A writer waits longer,
    // for a whole write of another process (see WriteLock).
    sqlite3_busy_timeout(db_, readerWaitMs);
    // Every commit (an explicit one or a single write's own) is told to the platform, which
    // copies the folder where it must to keep it; the copy runs later in the loop, after
    // SQLite has finished the commit this hook precedes.
    sqlite3_commit_hook(
        db_,
        [](void*) {
            platform().documentsChanged();
            return 0;
        },
        nullptr);
}

Connection::~Connection() {
    if (borrowed_) {
        // A savepoint left open is a failed step of the lock's transaction: undo it alone.
        if (savepoint_) rollback();
        return;
    }
    if (db_) sqlite3_close_v2(db_);
}

bool Connection::begin() {
    if (!borrowed_) return exec("BEGIN IMMEDIATE");
    if (savepoint_ || !exec("SAVEPOINT step")) return false;
    savepoint_ = true;
    return true;
}

bool Connection::commit() {
    if (!borrowed_) return exec("COMMIT");
    if (!savepoint_) return false;
    savepoint_ = false;
    return exec("RELEASE step");
}

bool Connection::rollback() {
    if (!borrowed_) return exec("ROLLBACK");
    if (!savepoint_) return false;
    savepoint_ = false;
    return exec("ROLLBACK TO step") && exec("RELEASE step");
}

WriteLock::WriteLock(const std::string& name) : db_(name) {
    if (!db_.borrowed_ && db_.isOpen()) sqlite3_busy_timeout(db_.db_, busyTimeoutMs);
    if (db_.borrowed_ || !db_.isOpen() || !db_.begin()) {
        if (db_.borrowed_)
            engine::core::log("stores: " + name + ": the write lock is held already");
        return;
    }
    held_ = true;
    heldLocks().emplace_back(name, db_.db_);
}

WriteLock::~WriteLock() {
    if (!held_) return;
    std::erase_if(heldLocks(), [&](const auto& h) { return h.second == db_.db_; });
    // Closing the opening rolls back what was not committed.
}

bool WriteLock::commit() {
    if (!held_) return false;
    std::erase_if(heldLocks(), [&](const auto& h) { return h.second == db_.db_; });
    held_ = false;
    return db_.commit();
}

std::string Connection::errorMessage() const {
    return db_ ? sqlite3_errmsg(db_) : "the file could not be opened";
}

void Connection::logError(const std::string& what) const {
    engine::core::log("stores: " + name_ + ": " + what + ": " + errorMessage());
}

Statement Connection::prepare(const std::string& sql) {
    if (!db_) return {};
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
        if (!quiet) logError(sql);
        sqlite3_finalize(stmt);
        return {};
    }
    Statement result(this, stmt, sql);
    for (int i = 0; i < sqlite3_column_count(stmt); ++i)
        result.columns_.emplace_back(sqlite3_column_name(stmt, i));
    return result;
}

bool Connection::exec(const std::string& sql) {
    Statement s = prepare(sql);
    return s.isValid() && s.run();
}

Statement::~Statement() {
    if (stmt_) sqlite3_finalize(stmt_);
}

Statement::Statement(Statement&& other) noexcept
    : connection_(other.connection_),
      stmt_(other.stmt_),
      sql_(std::move(other.sql_)),
      columns_(std::move(other.columns_)),
      ok_(other.ok_) {
    other.stmt_ = nullptr;
}

Statement& Statement::operator=(Statement&& other) noexcept {
    if (this != &other) {
        if (stmt_) sqlite3_finalize(stmt_);
        connection_ = other.connection_;
        stmt_ = other.stmt_;
        sql_ = std::move(other.sql_);
        columns_ = std::move(other.columns_);
        ok_ = other.ok_;
        other.stmt_ = nullptr;
    }
    return *this;
}

void Statement::fail(const char* what) {
    ok_ = false;
    if (connection_ && !connection_->quiet) connection_->logError(std::string(what) + " " + sql_);
}

Statement& Statement::bind(int index, const std::string& text) {
    if (!stmt_) {
        ok_ = false;
        return *this;
    }
    if (sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()),
                          SQLITE_TRANSIENT) != SQLITE_OK)
        fail("bind");
    return *this;
}

Statement& Statement::bindAll(const std::vector<std::string>& texts) {
    for (size_t i = 0; i < texts.size(); ++i) bind(static_cast<int>(i + 1), texts[i]);
    return *this;
}

bool Statement::step() {
    if (!stmt_ || !ok_) {
        ok_ = false;
        return false;
    }
    int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc != SQLITE_DONE) fail("step");
    return false;
}

bool Statement::run() {
    while (step()) {
    }
    return ok_ && stmt_;
}

void Statement::reset() {
    if (!stmt_) return;
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
    ok_ = true;
}

std::optional<std::string> Statement::column(const std::string& name) const {
    if (!stmt_) return std::nullopt;
    for (int i = 0; i < static_cast<int>(columns_.size()); ++i) {
        if (name != columns_[static_cast<size_t>(i)]) continue;
        if (sqlite3_column_type(stmt_, i) == SQLITE_NULL) return std::nullopt;
        auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, i));
        return std::string(p, static_cast<size_t>(sqlite3_column_bytes(stmt_, i)));
    }
    return std::nullopt;
}

std::string_view Statement::textAt(int index) const {
    if (!stmt_) return {};
    auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, index));
    if (!p) return {};
    return {p, static_cast<size_t>(sqlite3_column_bytes(stmt_, index))};
}

std::int64_t Statement::integerAt(int index) const {
    return stmt_ ? sqlite3_column_int64(stmt_, index) : 0;
}

std::int64_t Statement::id() const {
    auto v = column("id");
    return v ? std::strtoll(v->c_str(), nullptr, 10) : 0;
}

std::string numberText(double value) {
    if (std::isfinite(value) && value == std::floor(value) && std::fabs(value) < 1e15)
        return std::to_string(static_cast<long long>(value));
    // The shortest text that reads back as the same float: 0.5f -> "0.5", 0.3f -> "0.3".
    return engine::core::shortestText(static_cast<float>(value));
}

std::optional<int> toWholeNumber(const std::string& text) {
    // Decimal digits only, with blanks around, a sign and a fraction of zeros allowed ("7",
    // " 7", "07", "7.0", "-3"): never hexadecimal or an exponent, and nothing past 1e9, so
    // that every reader of counts, indices, groups and dates agrees and no cast overflows.
    size_t i = text.find_first_not_of(" \t\n\r");
    if (i == std::string::npos) return std::nullopt;
    const size_t end = text.find_last_not_of(" \t\n\r") + 1;
    bool negative = false;
    if (text[i] == '+' || text[i] == '-') negative = text[i++] == '-';
    long long value = 0;
    size_t digits = 0;
    for (; i < end && text[i] >= '0' && text[i] <= '9'; ++i, ++digits) {
        value = value * 10 + (text[i] - '0');
        if (value > 1'000'000'000) return std::nullopt;
    }
    if (digits == 0) return std::nullopt;
    if (i < end && text[i] == '.')
        for (++i; i < end && text[i] == '0';) ++i;
    if (i != end) return std::nullopt;
    return static_cast<int>(negative ? -value : value);
}

std::optional<double> toNumber(const std::string& text) {
    size_t b = text.find_first_not_of(" \t\n\r");
    if (b == std::string::npos) return std::nullopt;
    size_t e = text.find_last_not_of(" \t\n\r");
    std::string t = text.substr(b, e - b + 1);
    // Decimal only: strtod would also read "0x10" as 16.
    if (t.find_first_of("xX") != std::string::npos) return std::nullopt;
    char* end = nullptr;
    double v = std::strtod(t.c_str(), &end);
    if (end != t.c_str() + t.size() || !std::isfinite(v)) return std::nullopt;
    return v;
}

namespace {

// One database's tables: the creation batch (the table, then the seed row) and the indexes
// that are made for files from before them too.
struct Creation {
    const char* file;
    std::string create;
    std::string seed;
    std::vector<std::string> seedValues;
    /// Each with whether its failure is logged.
    std::vector<std::pair<std::string, bool>> indexes;
    /// Brings a table made by an older version up to date, before the indexes; false (logged)
    /// when that failed, which leaves the file as it was.
    bool (*update)(Connection&) = nullptr;
};

// Runs the creation batch and the indexes in one transaction. The batch stops at its first
// failure; "already exists" is every later start, stays silent and goes on to the indexes.
// True when it committed.
bool runCreation(Connection& db, const Creation& c) {
    if (!db.begin()) return false;
    db.quiet = true;
    Statement s = db.prepare(c.create);
    bool created = s.isValid() && s.run();
    db.quiet = false;
    if (!created) {
        if (db.errorMessage().find("already exists") == std::string::npos) {
            db.logError("create");
            db.rollback();
            return false;
        }
    } else if (!c.seed.empty()) {
        // Table and seed row go in together or not at all, so a settings table never lacks
        // its row.
        Statement insert = db.prepare(c.seed);
        insert.bindAll(c.seedValues);
        if (!insert.run()) {
            db.rollback();
            return false;
        }
    }
    if (!created && c.update && !c.update(db)) {
        db.rollback();
        return false;
    }
    for (const auto& [sql, logged] : c.indexes) {
        db.quiet = !logged;
        db.exec(sql);
    }
    db.quiet = false;
    return db.commit();
}

// Removes the half-made copies of FILE that a first start cut off left behind: "FILE.new", and
// "FILE.PID.new" of a process that has ended (one still running is making its own).
void removeLeftNewFiles(const char* file, const std::string& beside) {
    namespace fs = std::filesystem;
    const std::string legacy = std::string(file) + ".new", prefix = std::string(file) + ".";
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(fs::path(beside).parent_path(), ec)) {
        const std::string n = entry.path().filename().string();
        bool left = n == legacy;
        if (!left && n.size() > prefix.size() + 4 && n.compare(0, prefix.size(), prefix) == 0 &&
            n.compare(n.size() - 4, 4, ".new") == 0) {
            const std::string pid = n.substr(prefix.size(), n.size() - prefix.size() - 4);
            if (pid.find_first_not_of("0123456789") == std::string::npos) {
                const auto p = static_cast<pid_t>(std::strtol(pid.c_str(), nullptr, 10));
                left = p == ::getpid() || (::kill(p, 0) != 0 && errno == ESRCH);
            }
        }
        if (left) ::unlink(entry.path().c_str());
    }
}

// Makes a database file that does not exist yet under a name of its own beside it, then links
// it into place. The new file holds nothing to protect, so it is written without a journal and
// synced once, at the commit, instead of journal, folder and file each time; link() puts it in
// place only while nothing is there and never replaces a file. A crash leaves either no file
// (the next start makes it again) or a whole one. False when the file was not put in place (the
// caller then makes it where it stands).
bool createNew(const Creation& c, const std::string& path) {
    // A name of this process's own: two first starts at once (two imports into a fresh folder)
    // each make a whole file, and the one linked first is the one both use.
    const std::string name = std::string(c.file) + "." + std::to_string(::getpid()) + ".new";
    const std::string made = platform().documentsPath(name);
    removeLeftNewFiles(c.file, made);
    bool ok = false;
    {
        Connection db(name);
        ok = db.isOpen() && db.exec("PRAGMA journal_mode = OFF") &&
             db.exec("PRAGMA synchronous = FULL") && runCreation(db, c);
    }
    ok = ok && ::link(made.c_str(), path.c_str()) == 0;
    ::unlink(made.c_str());
    return ok;
}

// The folder's own entries reach the disk: the names of the files linked into it.
void syncFolder(const std::string& dir) {
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// The diary's column names joined by ", ", each followed by `each` ("mood = ?"); only those a
// save rewrites when `onlyRewritten`.
std::string diaryColumnList(const char* each = "", bool onlyRewritten = false) {
    std::string list;
    for (const DiaryColumn& c : diaryColumns()) {
        if (onlyRewritten && !c.rewrittenBySave) continue;
        list += (list.empty() ? "" : ", ") + std::string(c.name) + each;
    }
    return list;
}

// "?, ?, ..." for every column.
std::string diaryPlaceholders() {
    std::string list;
    for (size_t i = 0; i < diaryColumns().size(); ++i) list += i ? ", ?" : "?";
    return list;
}

// Adds to a diary made by an older version each column of the table it lacks, with the
// column's text for older rows, so that a field added to the table needs no step of its own
// for the files already kept. A file with every column is left exactly as it is.
bool addMissingDiaryColumns(Connection& db) {
    Statement names = db.prepare("SELECT name FROM pragma_table_info(?)");
    names.bind(1, "info");
    std::vector<std::string> have;
    while (names.step()) have.emplace_back(names.textAt(0));
    if (!names.isValid() || !names.ok()) return false;
    for (const DiaryColumn& c : diaryColumns()) {
        if (std::find(have.begin(), have.end(), c.name) != have.end()) continue;
        // The name and the text are the table's own constants, never outside input; a
        // column's default cannot be a bound value.
        std::string sql = "ALTER TABLE info ADD COLUMN " + std::string(c.name);
        if (c.olderRows) {
            std::string text;
            for (const char* p = c.olderRows; *p; ++p)
                text += *p == '\'' ? "''" : std::string(1, *p);
            sql += " DEFAULT '" + text + "'";
        }
        if (!db.exec(sql)) return false;
    }
    return true;
}

const std::string& selectDiary() {
    static const std::string sql = "SELECT id, " + diaryColumnList() + " FROM info";
    return sql;
}

const std::string& insertDiaryRow() {
    static const std::string sql =
        "INSERT INTO info (" + diaryColumnList() + ") VALUES (" + diaryPlaceholders() + ")";
    return sql;
}

CalendarRow calendarRow(const Statement& s) {
    CalendarRow r;
    r.id = s.id();
    for (size_t i = 0; i < r.cells.size(); ++i) r.cells[i] = s.text(diaryTable[i].name);
    return r;
}

CalendarRow rowOf(const std::vector<std::string>& texts) {
    CalendarRow r;
    for (size_t i = 0; i < texts.size(); ++i) r.cells[i] = texts[i];
    return r;
}

// `ok`, when given, tells a complete read from one that failed part-way (the rows read so far
// are returned either way).
// `byIndex`: the rows are found through the date index and put in stored order here, since
// asking SQLite for that order makes it walk the whole table instead of the index.
Read<std::vector<CalendarRow>> readCalendarWhere(const std::string& where,
                                                 const std::vector<std::string>& values,
                                                 bool byIndex = false) {
    std::vector<CalendarRow> rows;
    Connection db(calendarFile);
    Statement s = db.prepare(selectDiary() + where + (byIndex ? "" : " ORDER BY id"));
    s.bindAll(values);
    while (s.step()) rows.push_back(calendarRow(s));
    if (!s.isValid() || !s.ok()) return ReadFault::unreadable;
    if (byIndex)
        std::sort(rows.begin(), rows.end(),
                  [](const CalendarRow& x, const CalendarRow& y) { return x.id < y.id; });
    return rows;
}

// As readCalendarWhere, each row read into its entry.
Read<std::vector<DiaryEntry>> readEntriesWhere(const std::string& where,
                                               const std::vector<std::string>& values) {
    auto read = readCalendarWhere(where, values, true);
    if (!read) return ReadFault::unreadable;
    std::vector<DiaryEntry> entries;
    entries.reserve(read->size());
    for (CalendarRow& r : *std::move(read)) entries.push_back(diaryEntry(std::move(r)));
    return entries;
}

bool runOne(const char* file, const std::string& sql, const std::vector<std::string>& values) {
    Connection db(file);
    Statement s = db.prepare(sql);
    s.bindAll(values);
    return s.run();
}

// The statement of a trigger that marks the year of its row `which` ("NEW" or "OLD") stale.
std::string markStale(const char* which) {
    return std::string(
               "INSERT OR REPLACE INTO moodYears (year, stale, summary) VALUES "
               "(COALESCE(CAST(") +
           which + ".year AS INTEGER), 0), 1, '');";
}

}  // namespace

std::string documentsPath(const std::string& name) {
    return platform().documentsPath(name);
}

void useDocuments(engine::system::System& system) {
    documents = &system;
}

void createAll() {
    auto& system = platform();
    const Creation creations[] = {
        {.file = highScoreFile,
         .create = "CREATE TABLE Score (id INTEGER PRIMARY KEY AUTOINCREMENT, score, date, run)"},
        {.file = appInfoFile,
         .create = "CREATE TABLE info (id INTEGER PRIMARY KEY AUTOINCREMENT, tutorial, rate, info, "
                   "volume, song)",
         .seed = "INSERT INTO info (id, tutorial, rate, info, volume, song) VALUES (?, ?, ?, ?, ?, "
                 "?)",
         .seedValues = {"1", "false", "0", "0", "1", "1"},
         // The accessibility settings and the passcode lock sit in tables of their own beside
         // `info`, made in the same batch on a first start and added to older files on their
         // next start; a file without them reads as the defaults.
         .indexes =
             {{"CREATE TABLE IF NOT EXISTS accessibility (setting TEXT PRIMARY KEY, value)", true},
              {"CREATE TABLE IF NOT EXISTS passcodeLock (id INTEGER PRIMARY KEY, hash, salt, "
               "opsLimit, memLimit, lockAfter, showText, wrongTries, lastWrong)",
               true}}},
        {.file = calendarFile,
         .create =
             "CREATE TABLE info (id INTEGER PRIMARY KEY AUTOINCREMENT, " + diaryColumnList() + ")",
         .indexes =
             {
                 // The mood entries by date, for the trends screen: small (one row a recorded
                 // day) and covering (the type is in it, so SQLite reads nothing else), so a
                 // chart never reads a reminder or an answer.
                 {"CREATE INDEX IF NOT EXISTS infoMoodDays ON info (type, year, month, day, mood) "
                  "WHERE type = 'mood'",
                  true},
                 // Every row by date and by reminder group, for the calendar and the reminder
                 // saves. The date columns hold text ("2025", "3"), so the index is on their
                 // values as numbers: a month's rows are then found whatever form a row stores
                 // them in, and the readers check each found row the way they always have.
                 // Without these every read still works, only slower, so a failure here is
                 // left silent.
                 {"CREATE INDEX IF NOT EXISTS infoDate ON info (CAST(year AS INTEGER), "
                  "CAST(month AS INTEGER), CAST(day AS INTEGER))",
                  false},
                 {"CREATE INDEX IF NOT EXISTS infoGroup ON info (CAST(repeatId AS REAL))", false},
                 // Each year's mood totals for the trends screen's all-time view, so that it
                 // reads one small row a year and not every entry. Any write of a mood row marks
                 // its year stale (the triggers), and the screen works out a stale year again
                 // from that year's entries alone. A diary from before the totals has every one
                 // of its years marked once, when the table is still empty.
                 {"CREATE TABLE IF NOT EXISTS moodYears (year INTEGER PRIMARY KEY, stale, "
                  "summary)",
                  false},
                 {"INSERT OR IGNORE INTO moodYears (year, stale, summary) SELECT DISTINCT "
                  "COALESCE(CAST(year AS INTEGER), 0), 1, '' FROM info WHERE type = 'mood' AND "
                  "NOT EXISTS (SELECT 1 FROM moodYears)",
                  false},
                 {"CREATE TRIGGER IF NOT EXISTS moodYearsOnInsert AFTER INSERT ON info WHEN "
                  "NEW.type = 'mood' BEGIN " +
                      markStale("NEW") + " END",
                  false},
                 {"CREATE TRIGGER IF NOT EXISTS moodYearsOnUpdate AFTER UPDATE ON info WHEN "
                  "NEW.type = 'mood' OR OLD.type = 'mood' BEGIN " +
                      markStale("OLD") + markStale("NEW") + " END",
                  false},
                 {"CREATE TRIGGER IF NOT EXISTS moodYearsOnDelete AFTER DELETE ON info WHEN "
                  "OLD.type = 'mood' BEGIN " +
                      markStale("OLD") + " END",
                  false},
             },
         .update = addMissingDiaryColumns},
    };
    std::string folder;
    for (const Creation& c : creations) {
        std::string path = system.documentsPath(c.file);
        std::error_code ec;
        if (!std::filesystem::exists(path, ec) && !ec && createNew(c, path)) {
            folder = std::filesystem::path(path).parent_path().string();
            continue;
        }
        Connection db(c.file);
        if (db.isOpen()) runCreation(db, c);
    }
    if (!folder.empty()) syncFolder(folder);
}

Read<AppInfoRow> readAppInfo() {
    Connection db(appInfoFile);
    Statement s =
        db.prepare("SELECT id, tutorial, rate, info, volume, song FROM info WHERE id = ?");
    s.bind(1, "1");
    if (!s.step()) return s.isValid() && s.ok() ? ReadFault::noRow : ReadFault::unreadable;
    AppInfoRow r;
    r.id = s.id();
    r.tutorial = s.column("tutorial");
    r.rate = s.column("rate");
    r.info = s.column("info");
    r.volume = s.column("volume");
    r.song = s.column("song");
    return r;
}

Read<std::int64_t> countAppInfoRows() {
    Connection db(appInfoFile);
    Statement s = db.prepare("SELECT COUNT(*) FROM info");
    if (!s.step()) return ReadFault::unreadable;
    return s.integerAt(0);
}

bool setTutorialShown() {
    return runOne(appInfoFile, "UPDATE info SET tutorial = ? WHERE id = ?", {"true", "1"});
}

bool setVolume(double volume) {
    return runOne(appInfoFile, "UPDATE info SET volume = ? WHERE id = ?",
                  {numberText(volume), "1"});
}

Read<std::map<std::string, std::string>> readAccessibility() {
    Connection db(appInfoFile);
    Statement s = db.prepare("SELECT setting, value FROM accessibility");
    std::map<std::string, std::string> values;
    while (s.step()) values[s.text("setting")] = s.text("value");
    if (!s.isValid() || !s.ok()) return ReadFault::unreadable;
    return values;
}

bool setAccessibility(const std::string& setting, const std::string& value) {
    return runOne(appInfoFile,
                  "INSERT INTO accessibility (setting, value) VALUES (?, ?) "
                  "ON CONFLICT (setting) DO UPDATE SET value = excluded.value",
                  {setting, value});
}

bool insertScore(int score) {
    return runOne(highScoreFile, "INSERT INTO Score (score, date, run) VALUES (?, ?, ?)",
                  {std::to_string(score), "2014-01-01", "1"});
}

Read<std::vector<ScoreRow>> readScores() {
    std::vector<ScoreRow> rows;
    Connection db(highScoreFile);
    Statement s = db.prepare("SELECT id, score, date, run FROM Score ORDER BY id");
    while (s.step()) rows.push_back({s.id(), s.text("score"), s.text("date"), s.text("run")});
    if (!s.isValid() || !s.ok()) return ReadFault::unreadable;
    return rows;
}

Read<std::vector<CalendarRow>> readCalendar() {
    return readCalendarWhere("", {});
}

Read<bool> diaryIsEmpty() {
    Connection db(calendarFile);
    Statement s = db.prepare("SELECT id FROM info LIMIT 1");
    const bool any = s.step();
    if (!s.isValid() || !s.ok()) return ReadFault::unreadable;
    return !any;
}

bool eachCalendarRow(const std::function<void(const CalendarRow&)>& each, bool onlyReminders) {
    Connection db(calendarFile);
    Statement s =
        db.prepare(selectDiary() + (onlyReminders ? " WHERE type IS NOT ?" : "") + " ORDER BY id");
    if (onlyReminders) s.bind(1, "mood");
    while (s.step()) each(calendarRow(s));
    return s.isValid() && s.ok();
}

Read<std::vector<CalendarRow>> readCalendarMonth(int month) {
    return readCalendarWhere(" WHERE month = ?", {std::to_string(month)});
}

namespace {

// Reminder rows of a group to leave out, by the group's number as the rows read back (a group
// stored as the number 9, as 9.0 or as "09" is group 9), as Delete and Edit take them.
std::string leaveOut(std::optional<int> group, std::vector<std::string>& values) {
    if (!group) return "";
    values.push_back("reminder");
    values.push_back(std::to_string(*group));
    return " AND NOT (type IS ? AND CAST(repeatId AS REAL) IS ?)";
}

}  // namespace

namespace {

// The stored rows of the months from `first` to `last` (year * 12 + month - 1, inclusive), as
// they stand: the index narrows the read to the months, and a row whose year or month is no
// whole number, or lies outside them once read as one, is left.
Read<std::vector<CalendarRow>> storedRowsOfMonths(int firstYear, int firstMonth, int lastYear,
                                                  int lastMonth) {
    const long long first = firstYear * 12LL + firstMonth - 1,
                    last = lastYear * 12LL + lastMonth - 1;
    auto read =
        firstYear == lastYear
            ? readCalendarWhere(
                  " WHERE CAST(year AS INTEGER) = ? AND "
                  "CAST(month AS INTEGER) BETWEEN ? AND ?",
                  {std::to_string(firstYear), std::to_string(firstMonth),
                   std::to_string(lastMonth)},
                  true)
            : readCalendarWhere(
                  " WHERE (CAST(year AS INTEGER) = ? AND CAST(month AS INTEGER) >= ?) OR "
                  "(CAST(year AS INTEGER) > ? AND CAST(year AS INTEGER) < ?) OR "
                  "(CAST(year AS INTEGER) = ? AND CAST(month AS INTEGER) <= ?)",
                  {std::to_string(firstYear), std::to_string(firstMonth), std::to_string(firstYear),
                   std::to_string(lastYear), std::to_string(lastYear), std::to_string(lastMonth)},
                  true);
    if (!read) return read;
    std::vector<CalendarRow> rows = *std::move(read);
    std::erase_if(rows, [&](const CalendarRow& r) {
        DiaryEntry e = diaryEntry(r);
        if (e.year() == notWhole || e.month() == notWhole) return true;
        long long at = e.year() * 12LL + e.month() - 1;
        return at < first || at > last;
    });
    return rows;
}

}  // namespace

Read<std::vector<DiaryEntry>> readCalendarMonths(int firstYear, int firstMonth, int lastYear,
                                                 int lastMonth) {
    auto read = storedRowsOfMonths(firstYear, firstMonth, lastYear, lastMonth);
    if (!read) return ReadFault::unreadable;
    std::vector<DiaryEntry> entries;
    entries.reserve(read->size());
    for (CalendarRow& r : *std::move(read)) entries.push_back(diaryEntry(std::move(r)));
    return entries;
}

Read<std::vector<CalendarRow>> readStoredMonths(int firstYear, int firstMonth, int lastYear,
                                                int lastMonth) {
    return storedRowsOfMonths(firstYear, firstMonth, lastYear, lastMonth);
}

Read<std::vector<DiaryEntry>> readCalendarMonthOf(int year, int month) {
    auto read = readEntriesWhere(
        " WHERE CAST(year AS INTEGER) = ? AND CAST(month AS INTEGER) = ? AND month = ?",
        {std::to_string(year), std::to_string(month), std::to_string(month)});
    if (!read) return read;
    std::vector<DiaryEntry> entries = *std::move(read);
    std::erase_if(entries, [&](const DiaryEntry& e) { return e.year() != year; });
    return entries;
}

namespace {

// Rows dated before (`earlier`) or from a day, as three ranges of the date index; a row whose
// date parts are not numbers reads as the year 0 and so is earlier than any day.
std::string fromDay(bool earlier, int year, int month, int day, std::vector<std::string>& values) {
    const std::string y = std::to_string(year), m = std::to_string(month);
    values.insert(values.end(), {y, y, m, y, m, std::to_string(day)});
    const char* step = earlier ? "<" : ">";
    return std::string("(CAST(year AS INTEGER) ") + step +
           " ? OR (CAST(year AS INTEGER) = ? AND CAST(month AS INTEGER) " + step +
           " ?) OR (CAST(year AS INTEGER) = ? AND CAST(month AS INTEGER) = ? AND "
           "CAST(day AS INTEGER) " +
           (earlier ? "<" : ">=") + " ?))";
}

}  // namespace

Read<std::vector<DiaryEntry>> readRemindersFrom(int year, int month, int day,
                                                std::optional<int> leftOutGroup) {
    std::vector<std::string> values;
    std::string where = " WHERE " + fromDay(false, year, month, day, values) + " AND type IS NOT ?";
    values.push_back("mood");
    where += leaveOut(leftOutGroup, values);
    return readEntriesWhere(where, values);
}

Read<bool> anyReminderBefore(int year, int month, int day, std::optional<int> leftOutGroup) {
    std::vector<std::string> values;
    std::string sql = "SELECT id FROM info WHERE " + fromDay(true, year, month, day, values) +
                      " AND type IS NOT ?";
    values.push_back("mood");
    sql += leaveOut(leftOutGroup, values) + " LIMIT 1";
    Connection db(calendarFile);
    Statement s = db.prepare(sql);
    s.bindAll(values);
    bool found = s.step();
    if (!s.isValid() || !s.ok()) return ReadFault::unreadable;
    return found;
}

namespace {
// The largest group number a save writes: what `toWholeNumber` reads back as a group.
constexpr double largestGroup = 1e9;
}  // namespace

Read<int> nextStoredReminderGroup(std::optional<int> leftOutGroup) {
    // Largest group first by the index; the first row whose repeatId reads as a number holds
    // the largest such number, since the index orders by the same value, and one more than it is
    // free. Numbers past what a save writes (a file edited by hand or damaged) are read as
    // taken, and then every number is read to pick the smallest free one, as
    // `nextReminderGroup` does.
    Connection db(calendarFile);
    Statement s =
        db.prepare("SELECT type, repeatId FROM info ORDER BY CAST(repeatId AS REAL) DESC");
    std::vector<CalendarRow> taken;
    std::optional<int> next;
    while (!next && s.step()) {
        auto v = s.column("repeatId");
        if (!v ||
            (leftOutGroup && s.text("type") == "reminder" && toWholeNumber(*v) == leftOutGroup))
            continue;
        auto n = toNumber(*v);
        if (!n) continue;
        if (*n >= largestGroup || !taken.empty())
            taken.push_back(CalendarRow::with({{col::repeatId, *v}}));
        else
            next = *n < 1 ? 1 : static_cast<int>(std::floor(*n)) + 1;
    }
    if (!s.isValid() || !s.ok()) return ReadFault::unreadable;
    if (!taken.empty()) return nextReminderGroup(taken);
    return next.value_or(1);
}

std::vector<std::string> columnTexts(const MoodEntry& entry) {
    std::vector<std::string> texts;
    for (const DiaryColumn& c : diaryColumns()) texts.push_back(c.ofMood(entry));
    return texts;
}

std::vector<std::string> columnTexts(const Reminder& reminder) {
    std::vector<std::string> texts;
    for (const DiaryColumn& c : diaryColumns()) texts.push_back(c.ofReminder(reminder));
    return texts;
}

CalendarRow storedRow(const MoodEntry& entry) {
    return rowOf(columnTexts(entry));
}

CalendarRow storedRow(const Reminder& reminder) {
    return rowOf(columnTexts(reminder));
}

namespace {

int wholeOf(const std::string& text) {
    return toWholeNumber(text).value_or(notWhole);
}

}  // namespace

CalendarRow CalendarRow::with(std::initializer_list<std::pair<std::size_t, std::string>> texts,
                              std::int64_t id) {
    CalendarRow row;
    row.id = id;
    for (const auto& [column, text] : texts) row.cells[column] = text;
    return row;
}

bool CalendarRow::isMood() const {
    return cells[col::type] == "mood";
}

// An enum over int holds any whole number, so a stored value outside the named ones reads
// back as itself and each reader's own rule decides what it stands for.
Mood storedMood(const std::string& text) {
    return static_cast<Mood>(wholeOf(text));
}

Repeat storedRepeat(const std::string& text) {
    return static_cast<Repeat>(wholeOf(text));
}

std::string storedText(Mood mood) {
    return std::to_string(storedNumber(mood));
}

std::string storedText(Repeat repeat) {
    return std::to_string(storedNumber(repeat));
}

int DiaryEntry::year() const {
    return std::visit([](const auto& e) { return e.year; }, value);
}

int DiaryEntry::month() const {
    return std::visit([](const auto& e) { return e.month; }, value);
}

int DiaryEntry::day() const {
    return std::visit([](const auto& e) { return e.day; }, value);
}

// Reads every column the entry keeps, where the column table places it; the texts are moved
// out of a row that is read for the last time.
template <class Entry, class Row>
Entry readInto(Row& row, DiaryColumn::Place<Entry> DiaryColumn::*place) {
    Entry entry;
    for (size_t i = 0; i < row.cells.size(); ++i) {
        auto& text = row.cells[i];
        const auto& at = diaryTable[i].*place;
        if (auto number = std::get_if<int Entry::*>(&at))
            entry.** number = wholeOf(text);
        else if (auto kept = std::get_if<std::string Entry::*>(&at))
            entry.** kept = std::move(text);
        else if (auto mood = std::get_if<Mood Entry::*>(&at))
            entry.** mood = storedMood(text);
        else if (auto repeat = std::get_if<Repeat Entry::*>(&at))
            entry.** repeat = storedRepeat(text);
    }
    return entry;
}

MoodEntry moodEntryOf(const CalendarRow& row) {
    return readInto(row, &DiaryColumn::inMood);
}

DiaryEntry diaryEntry(CalendarRow row) {
    DiaryEntry e{.id = row.id};
    auto t = toNumber(row[col::time]);
    e.untimed = t && *t == 0;
    e.storedTime = row[col::time];
    if (row.isMood())
        e.value = readInto(row, &DiaryColumn::inMood);
    else
        e.value = readInto(row, &DiaryColumn::inReminder);
    return e;
}

bool insertMoodEntry(const MoodEntry& entry) {
    return runOne(calendarFile, insertDiaryRow(), columnTexts(entry));
}

bool insertMoodEntry(int year, int month, int day, Mood mood, const std::string& text1,
                     const std::string& text2, const std::string& text3) {
    return insertMoodEntry({year, month, day, mood, text1, text2, text3});
}

bool updateMoodEntry(std::int64_t id, const MoodEntry& entry) {
    static const std::string sql =
        "UPDATE info SET " + diaryColumnList(" = ?", true) + " WHERE id = ?";
    std::vector<std::string> values;
    for (const DiaryColumn& c : diaryColumns())
        if (c.rewrittenBySave) values.push_back(c.ofMood(entry));
    values.push_back(std::to_string(id));
    return runOne(calendarFile, sql, values);
}

bool updateMoodEntry(std::int64_t id, Mood mood, const std::string& text1, const std::string& text2,
                     const std::string& text3) {
    return updateMoodEntry(
        id, {.mood = mood, .lookingForward = text1, .achieved = text2, .grateful = text3});
}

bool insertReminders(const std::vector<ReminderOccurrence>& occurrences) {
    Connection db(calendarFile);
    Statement s = db.prepare(insertDiaryRow());
    if (!s.isValid()) return false;
    bool all = true;
    for (const auto& o : occurrences) {
        s.reset();
        s.bindAll(columnTexts(o));
        if (!s.run()) all = false;
    }
    return all;
}

namespace {

// Deletes, inside the connection's open transaction, the reminder rows whose repeatId reads as
// `group`: found through the group index, then picked by their ids, so a group stored as 7,
// 7.0 or "07" goes whole just as "7" does, and the app's every reader agrees on what a group is.
bool deleteGroupRows(Connection& db, int group) {
    std::vector<std::int64_t> ids;
    Statement pick =
        db.prepare("SELECT id, repeatId FROM info WHERE type = ? AND CAST(repeatId AS REAL) = ?");
    pick.bindAll({"reminder", std::to_string(group)});
    while (pick.step())
        if (toWholeNumber(pick.text("repeatId")) == group) ids.push_back(pick.id());
    if (!pick.isValid() || !pick.ok()) return false;
    Statement del = db.prepare("DELETE FROM info WHERE id = ?");
    if (!del.isValid()) return false;
    for (std::int64_t id : ids) {
        del.reset();
        del.bindAll({std::to_string(id)});
        if (!del.run()) return false;
    }
    return true;
}

}  // namespace

bool deleteReminderGroup(int repeatId) {
    Connection db(calendarFile);
    if (!db.isOpen() || !db.begin()) return false;
    // A failure returns before the commit; the connection's close rolls the transaction back.
    if (!deleteGroupRows(db, repeatId)) return false;
    return db.commit();
}

bool saveReminderGroup(const std::vector<ReminderOccurrence>& occurrences,
                       std::optional<int> replacedGroup) {
    Connection db(calendarFile);
    if (!db.isOpen() || !db.begin()) return false;
    // Any failure returns before the commit; the connection's close rolls the transaction back.
    if (replacedGroup && !deleteGroupRows(db, *replacedGroup)) return false;
    Statement s = db.prepare(insertDiaryRow());
    if (!s.isValid()) return false;
    for (const auto& o : occurrences) {
        s.reset();
        s.bindAll(columnTexts(o));
        if (!s.run()) return false;
    }
    return db.commit();
}

Read<std::vector<MoodDay>> readMoodDays(const std::vector<int>& years) {
    // The type is written into the statement (not bound) so that SQLite can match it to the
    // partial index; it is the table's own constant, never outside input.
    std::string sql = "SELECT year, month, day, mood, id FROM info WHERE type = 'mood'";
    std::vector<std::string> values;
    if (!years.empty()) {
        sql += " AND year IN (";
        for (size_t i = 0; i < years.size(); ++i) {
            sql += i ? ", ?" : "?";
            values.push_back(std::to_string(years[i]));
        }
        sql += ")";
    }
    // In the index's own order, so the rows of one date come together without a sort; the
    // one stored last (highest id) stands for its date.
    sql += " ORDER BY type, year, month, day";
    std::vector<MoodDay> days;
    Connection db(calendarFile);
    Statement s = db.prepare(sql);
    s.bindAll(values);
    // A whole number as the app writes it ("2026", "3"); anything else goes through the
    // readers' own rule, so " 3" and "3.0" still count as 3.
    auto whole = [&s](int column) -> std::optional<int> {
        std::string_view t = s.textAt(column);
        int v = 0;
        auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
        if (ec == std::errc() && end == t.data() + t.size() && !t.empty()) return v;
        return toWholeNumber(std::string(t));
    };
    std::int64_t lastId = 0;
    while (s.step()) {
        auto y = whole(0), m = whole(1), d = whole(2);
        if (!y || !m || !d) continue;
        std::int64_t id = s.integerAt(4);
        MoodDay day{*y, *m, *d, static_cast<Mood>(whole(3).value_or(notWhole))};
        bool sameDate = !days.empty() && days.back().year == day.year &&
                        days.back().month == day.month && days.back().day == day.day;
        if (!sameDate) {
            days.push_back(std::move(day));
        } else if (id > lastId) {
            days.back() = std::move(day);
        } else {
            continue;
        }
        lastId = id;
    }
    if (!s.isValid() || !s.ok()) return ReadFault::unreadable;
    return days;
}

Read<std::vector<MoodYear>> readMoodYears() {
    std::vector<MoodYear> years;
    Connection db(calendarFile);
    Statement s = db.prepare("SELECT year, stale, summary FROM moodYears ORDER BY year");
    while (s.step()) {
        years.push_back(
            {static_cast<int>(std::clamp<std::int64_t>(
                 s.integerAt(0), std::numeric_limits<int>::min(), std::numeric_limits<int>::max())),
             s.integerAt(1) != 0, std::string(s.textAt(2))});
    }
    if (!s.isValid() || !s.ok()) return ReadFault::unreadable;
    return years;
}

bool storeMoodYear(int year, const std::string& summary) {
    if (summary.empty())
        return runOne(calendarFile, "DELETE FROM moodYears WHERE year = ?", {std::to_string(year)});
    return runOne(calendarFile, "UPDATE moodYears SET stale = 0, summary = ? WHERE year = ?",
                  {summary, std::to_string(year)});
}

bool insertRows(const std::vector<CalendarRow>& rows) {
    Connection db(calendarFile);
    if (!db.isOpen() || !db.begin()) return false;
    // Any failure returns before the commit; the connection's close rolls the transaction back.
    Statement s = db.prepare(insertDiaryRow());
    if (!s.isValid()) return false;
    for (const auto& r : rows) {
        s.reset();
        s.bindAll({r.cells.begin(), r.cells.end()});
        if (!s.run()) return false;
    }
    return db.commit();
}

DiaryMerge::DiaryMerge() : db_(calendarFile) {
    if (!db_.isOpen()) return;
    Statement last = db_.prepare("SELECT MAX(id) FROM info");
    if (!last.step()) return;
    lastId_ = last.integerAt(0);
    // The lines noted by this merge live and end with the opening (a lock's, or this one's).
    if (!db_.exec("CREATE TEMP TABLE IF NOT EXISTS importLines (key INTEGER PRIMARY KEY, line)") ||
        !db_.exec("DELETE FROM temp.importLines"))
        return;
    insert_ = db_.prepare(insertDiaryRow());
    day_ = db_.prepare(selectDiary() +
                       " WHERE CAST(year AS INTEGER) = ? AND CAST(month AS INTEGER) = ? AND "
                       "CAST(day AS INTEGER) = ?");
    group_ = db_.prepare(selectDiary() + " WHERE type = ? AND CAST(repeatId AS REAL) = ?");
    noteFind_ = db_.prepare("SELECT line FROM temp.importLines WHERE key = ?");
    noteAdd_ = db_.prepare("INSERT INTO temp.importLines (key, line) VALUES (?, ?)");
    ok_ = insert_.isValid() && day_.isValid() && group_.isValid() && noteFind_.isValid() &&
          noteAdd_.isValid();
}

DiaryMerge::~DiaryMerge() = default;

namespace {

// Runs a prepared read with new values; its rows in stored order.
Read<std::vector<CalendarRow>> readWith(Statement& s, const std::vector<std::string>& values) {
    s.reset();
    s.bindAll(values);
    std::vector<CalendarRow> rows;
    while (s.step()) rows.push_back(calendarRow(s));
    if (!s.isValid() || !s.ok()) return ReadFault::unreadable;
    std::sort(rows.begin(), rows.end(),
              [](const CalendarRow& x, const CalendarRow& y) { return x.id < y.id; });
    return rows;
}

}  // namespace

Read<std::vector<CalendarRow>> DiaryMerge::rowsOn(int year, int month, int day) {
    auto read = readWith(day_, {std::to_string(year), std::to_string(month), std::to_string(day)});
    if (!read) return read;
    std::vector<CalendarRow> rows = *std::move(read);
    std::erase_if(rows, [&](const CalendarRow& r) {
        return toWholeNumber(r[col::year]) != year || toWholeNumber(r[col::month]) != month ||
               toWholeNumber(r[col::day]) != day;
    });
    return rows;
}

Read<std::vector<CalendarRow>> DiaryMerge::groupRows(int group) {
    auto read = readWith(group_, {"reminder", std::to_string(group)});
    if (!read) return read;
    std::vector<CalendarRow> rows = *std::move(read);
    std::erase_if(rows,
                  [&](const CalendarRow& r) { return toWholeNumber(r[col::repeatId]) != group; });
    return rows;
}

bool DiaryMerge::insert(const CalendarRow& row) {
    insert_.reset();
    for (size_t i = 0; i < row.cells.size(); ++i)
        insert_.bind(static_cast<int>(i + 1), row.cells[i]);
    return insert_.run();
}

Read<std::optional<int>> DiaryMerge::noteLine(std::int64_t key, int line) {
    noteFind_.reset();
    noteFind_.bind(1, std::to_string(key));
    if (noteFind_.step()) return std::optional<int>(static_cast<int>(noteFind_.integerAt(0)));
    if (!noteFind_.ok()) return ReadFault::unreadable;
    noteAdd_.reset();
    noteAdd_.bindAll({std::to_string(key), std::to_string(line)});
    if (!noteAdd_.run()) return ReadFault::unreadable;
    return std::optional<int>();
}

int nextReminderGroup(const std::vector<CalendarRow>& rows) {
    // Every whole number a row's repeatId reads as is taken, however large, so a new group can
    // never share a stored one's number. Groups the app makes stay within what it reads back as a
    // group (`toWholeNumber`); past the largest, the smallest free number is used.
    std::vector<double> taken;
    for (const auto& r : rows)
        if (auto n = toNumber(r[col::repeatId]); n && *n >= 1 && *n == std::floor(*n))
            taken.push_back(*n);
    std::sort(taken.begin(), taken.end());
    if (taken.empty()) return 1;
    auto within = std::upper_bound(taken.begin(), taken.end(), largestGroup);
    if (within != taken.begin() && *(within - 1) < largestGroup &&
        !std::binary_search(taken.begin(), taken.end(), *(within - 1) + 1))
        return static_cast<int>(*(within - 1)) + 1;
    double next = 1;
    for (double t : taken) {
        if (t > next) break;
        next = t + 1;
    }
    return static_cast<int>(next);
}

std::optional<DiaryEntry> findMoodEntry(const std::vector<DiaryEntry>& monthEntries, int year,
                                        int day) {
    std::optional<DiaryEntry> found;
    for (const auto& e : monthEntries)
        if (e.untimed && e.year() == year && e.day() == day) found = e;
    return found;
}

Read<std::vector<std::pair<int, int>>> readMoodMonths() {
    // The type is written into the statement so that SQLite reads only the mood entries' date
    // index; it is the table's own constant, never outside input.
    Connection db(calendarFile);
    Statement s = db.prepare("SELECT DISTINCT year, month FROM info WHERE type = 'mood'");
    std::vector<std::pair<int, int>> months;
    while (s.step()) {
        auto y = toWholeNumber(std::string(s.textAt(0))),
             m = toWholeNumber(std::string(s.textAt(1)));
        if (y && m && *m >= 1 && *m <= 12) months.emplace_back(*y, *m);
    }
    if (!s.isValid() || !s.ok()) return ReadFault::unreadable;
    std::sort(months.begin(), months.end());
    months.erase(std::unique(months.begin(), months.end()), months.end());
    return months;
}

namespace {
// The name the report's title page shows, kept only when the user asks: a table of its own in
// appInfo.db3, made when a name is first remembered.
const char* const createReportName =
    "CREATE TABLE IF NOT EXISTS reportName (id INTEGER PRIMARY KEY, name)";
}  // namespace

Read<std::string> readReportName() {
    Connection db(appInfoFile);
    // No table yet is no name remembered, and no fault to log.
    db.quiet = true;
    Statement s = db.prepare("SELECT name FROM reportName WHERE id = ?");
    db.quiet = false;
    if (!s.isValid()) return ReadFault::noRow;
    s.bind(1, "1");
    if (!s.step()) return s.ok() ? ReadFault::noRow : ReadFault::unreadable;
    return std::string(s.textAt(0));
}

bool rememberReportName(const std::string& name) {
    return runOne(appInfoFile, createReportName, {}) &&
           runOne(appInfoFile, "INSERT OR REPLACE INTO reportName (id, name) VALUES (?, ?)",
                  {"1", name});
}

bool forgetReportName() {
    return runOne(appInfoFile, createReportName, {}) &&
           runOne(appInfoFile, "DELETE FROM reportName", {});
}

Read<PasscodeRow> readPasscode() {
    Connection db(appInfoFile);
    Statement s = db.prepare(
        "SELECT hash, salt, opsLimit, memLimit, lockAfter, showText, wrongTries, lastWrong FROM "
        "passcodeLock WHERE id = ?");
    s.bind(1, "1");
    if (!s.step()) {
        if (!s.isValid() || !s.ok()) return ReadFault::unreadable;
        return PasscodeRow{};
    }
    PasscodeRow row;
    row.hash = s.text("hash");
    row.salt = s.text("salt");
    row.opsLimit = s.text("opsLimit");
    row.memLimit = s.text("memLimit");
    row.lockAfter = toWholeNumber(s.text("lockAfter")).value_or(0);
    row.showText = s.text("showText") == "true";
    row.wrongTries = toWholeNumber(s.text("wrongTries")).value_or(0);
    row.lastWrong = static_cast<std::int64_t>(toNumber(s.text("lastWrong")).value_or(0));
    return row;
}

bool writePasscode(const PasscodeRow& row) {
    return runOne(appInfoFile,
                  "INSERT OR REPLACE INTO passcodeLock (id, hash, salt, opsLimit, memLimit, "
                  "lockAfter, showText, wrongTries, lastWrong) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
                  {"1", row.hash, row.salt, row.opsLimit, row.memLimit,
                   std::to_string(row.lockAfter), row.showText ? "true" : "false",
                   std::to_string(row.wrongTries), std::to_string(row.lastWrong)});
}

bool eraseAll() {
    auto& system = platform();
    bool all = true;
    for (const char* file : {appInfoFile, highScoreFile, calendarFile}) {
        std::string path = system.documentsPath(file);
        for (const std::string& p : {path, path + "-journal", path + "-wal", path + "-shm"}) {
            std::error_code ec;
            std::filesystem::remove(p, ec);
            if (ec) {
                engine::core::log("stores: " + std::string(file) +
                                  ": could not remove: " + ec.message());
                all = false;
            }
        }
    }
    system.documentsChanged();
    createAll();
    return all;
}

Read<std::vector<SafetyPlanRow>> readSafetyPlan() {
    std::error_code ec;
    std::string path = platform().documentsPath(safetyPlanFile);
    if (!std::filesystem::exists(path, ec)) {
        if (ec) return ReadFault::unreadable;
        return std::vector<SafetyPlanRow>{};
    }
    Connection db(safetyPlanFile);
    Statement table = db.prepare("SELECT COUNT(*) FROM sqlite_master WHERE type = ? AND name = ?");
    table.bindAll({"table", "entry"});
    if (!table.step()) return ReadFault::unreadable;
    if (table.integerAt(0) == 0) return std::vector<SafetyPlanRow>{};
    // Positions are stored as text like every value, so they are ordered as numbers.
    Statement s = db.prepare(
        "SELECT section, text, number FROM entry ORDER BY CAST(position AS INTEGER), id");
    std::vector<SafetyPlanRow> rows;
    while (s.step()) {
        auto section = toWholeNumber(std::string(s.textAt(0)));
        if (!section) continue;
        rows.push_back({*section, std::string(s.textAt(1)), std::string(s.textAt(2))});
    }
    if (!s.isValid() || !s.ok()) return ReadFault::unreadable;
    // Stored in the plan's own order already; sections kept together whatever a file holds.
    std::stable_sort(rows.begin(), rows.end(), [](const SafetyPlanRow& a, const SafetyPlanRow& b) {
        return a.section < b.section;
    });
    return rows;
}

bool saveSafetyPlan(const std::vector<SafetyPlanRow>& rows) {
    Connection db(safetyPlanFile);
    if (!db.isOpen() || !db.begin()) return false;
    // Any failure returns before the commit; the connection's close rolls the transaction back,
    // so the old plan stays whole.
    if (!db.exec("CREATE TABLE IF NOT EXISTS entry (id INTEGER PRIMARY KEY AUTOINCREMENT, "
                 "section, position, text, number)"))
        return false;
    if (!db.exec("DELETE FROM entry")) return false;
    Statement s =
        db.prepare("INSERT INTO entry (section, position, text, number) VALUES (?, ?, ?, ?)");
    if (!s.isValid()) return false;
    for (size_t i = 0; i < rows.size(); ++i) {
        s.reset();
        s.bindAll(
            {std::to_string(rows[i].section), std::to_string(i), rows[i].text, rows[i].number});
        if (!s.run()) return false;
    }
    return db.commit();
}

}  // namespace app::stores
