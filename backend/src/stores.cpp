#include "stores.hpp"

#include <libpq-fe.h>
#include <sqlite3.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <mutex>
#include <random>
#include <thread>

namespace backend {
namespace {

const char* const sqliteSchema =
    "PRAGMA journal_mode=WAL;"
    "CREATE TABLE IF NOT EXISTS submissions ("
    " id INTEGER PRIMARY KEY AUTOINCREMENT,"
    " kind TEXT NOT NULL, name TEXT NOT NULL, email TEXT NOT NULL,"
    " message TEXT NOT NULL DEFAULT '', received_at TEXT NOT NULL);";
const char* const sqliteInsert =
    "INSERT INTO submissions (kind, name, email, message, received_at) VALUES (?, ?, ?, ?, ?)";
const char* const sqliteSelect =
    "SELECT id, kind, name, email, message, received_at FROM submissions ORDER BY id";

// Each step brings the schema to its version. They run in one transaction that holds an
// advisory lock until it commits, so back ends that start at once on a fresh database make the
// schema one after another, each seeing what the one before committed.
const std::int64_t pgSchemaLock = 727001;
const char* const pgSteps[] = {
    // 1: the table (kept as it is where a back end made it before the schema had versions)
    "CREATE TABLE IF NOT EXISTS submissions ("
    " id BIGSERIAL PRIMARY KEY,"
    " kind TEXT NOT NULL, name TEXT NOT NULL, email TEXT NOT NULL,"
    " message TEXT NOT NULL DEFAULT '', received_at TEXT NOT NULL)",
    // 2: a token for each write, so a write tried again after a dropped connection is kept once
    "ALTER TABLE submissions ADD COLUMN IF NOT EXISTS token TEXT UNIQUE",
};
const char* const pgVersionTable = "CREATE TABLE IF NOT EXISTS schema_version (version INTEGER)";
const char* const pgVersion = "SELECT COALESCE(MAX(version), 0) FROM schema_version";
const char* const pgSetVersion = "INSERT INTO schema_version (version) VALUES ($1)";
const char* const pgInsert =
    "INSERT INTO submissions (kind, name, email, message, received_at, token) "
    "VALUES ($1, $2, $3, $4, $5, $6) ON CONFLICT (token) DO NOTHING";
const char* const pgPing = "SELECT 1";
const char* const pgSelect =
    "SELECT id, kind, name, email, message, received_at FROM submissions ORDER BY id";

Kind kindOf(const std::string& text) {
    return text == "feedback" ? Kind::feedback : Kind::membership;
}

class SqliteStore final : public Store {
  public:
    explicit SqliteStore(sqlite3* db) : db_(db) {}
    ~SqliteStore() override { sqlite3_close(db_); }

    static std::unique_ptr<Store> open(const std::string& path, std::string& error) {
        sqlite3* db = nullptr;
        if (sqlite3_open_v2(path.c_str(), &db,
                            SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                            nullptr) != SQLITE_OK) {
            error = db ? sqlite3_errmsg(db) : "cannot open " + path;
            sqlite3_close(db);
            return nullptr;
        }
        // Other processes may write the same file; they wait for each other's writes, looking
        // again every fraction of a millisecond (a write takes about that long) for up to 10 s.
        sqlite3_busy_handler(
            db,
            [](void*, int tries) {
                if (tries >= 40'000) return 0;
                std::this_thread::sleep_for(std::chrono::microseconds(250));
                return 1;
            },
            nullptr);
        char* message = nullptr;
        if (sqlite3_exec(db, sqliteSchema, nullptr, nullptr, &message) != SQLITE_OK) {
            error = message ? message : "cannot create the table";
            sqlite3_free(message);
            sqlite3_close(db);
            return nullptr;
        }
        return std::make_unique<SqliteStore>(db);
    }

    // Writes that arrive while one is under way wait and go together in the next
    // transaction: one sync of the file for all of them, and one turn at the file's lock
    // when other processes write it too. Each add still returns only once its row is
    // committed.
    bool add(const Submission& s, std::string& error) override {
        Pending me{&s};
        std::unique_lock lock(queueMutex_);
        queue_.push_back(&me);
        while (!me.done) {
            if (writing_) {
                written_.wait(lock);
                continue;
            }
            writing_ = true;
            std::vector<Pending*> batch;
            batch.swap(queue_);
            lock.unlock();
            write(batch);
            lock.lock();
            writing_ = false;
            written_.notify_all();
        }
        if (!me.ok) error = me.error;
        return me.ok;
    }

    bool ping(std::string& error) override {
        std::lock_guard lock(mutex_);
        if (sqlite3_exec(db_, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) ==
            SQLITE_OK)
            return true;
        error = sqlite3_errmsg(db_);
        return false;
    }

    bool list(std::vector<Stored>& out, std::string& error) override {
        std::lock_guard lock(mutex_);
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db_, sqliteSelect, -1, &st, nullptr) != SQLITE_OK) {
            error = sqlite3_errmsg(db_);
            return false;
        }
        auto text = [st](int column) {
            const unsigned char* p = sqlite3_column_text(st, column);
            return p ? std::string(reinterpret_cast<const char*>(p),
                                   static_cast<std::size_t>(sqlite3_column_bytes(st, column)))
                     : std::string();
        };
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            Stored row;
            row.id = sqlite3_column_int64(st, 0);
            row.submission = {kindOf(text(1)), text(2), text(3), text(4), text(5)};
            out.push_back(std::move(row));
        }
        bool ok = rc == SQLITE_DONE;
        if (!ok) error = sqlite3_errmsg(db_);
        sqlite3_finalize(st);
        return ok;
    }

  private:
    struct Pending {
        const Submission* submission;
        bool done = false, ok = false;
        std::string error;
    };

    // All of the batch or none of it: a row that fails takes the others back with it, and
    // every one of them is answered "not stored".
    void write(const std::vector<Pending*>& batch) {
        std::lock_guard lock(mutex_);
        std::string error;
        sqlite3_stmt* st = nullptr;
        bool ok = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
        bool open = ok;
        ok = ok && sqlite3_prepare_v2(db_, sqliteInsert, -1, &st, nullptr) == SQLITE_OK;
        for (std::size_t i = 0; ok && i < batch.size(); ++i) {
            const Submission& s = *batch[i]->submission;
            const std::string* values[] = {&s.name, &s.email, &s.message, &s.receivedAt};
            sqlite3_reset(st);
            sqlite3_bind_text(st, 1, kindName(s.kind), -1, SQLITE_STATIC);
            for (int v = 0; v < 4; ++v)
                sqlite3_bind_text(st, v + 2, values[v]->data(), static_cast<int>(values[v]->size()),
                                  SQLITE_STATIC);
            ok = sqlite3_step(st) == SQLITE_DONE;
        }
        if (!ok) error = sqlite3_errmsg(db_);
        sqlite3_finalize(st);
        if (ok) {
            ok = sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
            if (!ok) error = sqlite3_errmsg(db_);
        }
        if (!ok && open && !sqlite3_get_autocommit(db_))
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        for (Pending* p : batch) {
            p->ok = ok;
            p->error = error;
            p->done = true;
        }
    }

    sqlite3* db_;
    std::mutex mutex_;  // the connection
    std::mutex queueMutex_;
    std::condition_variable written_;
    std::vector<Pending*> queue_;
    bool writing_ = false;
};

struct PgResult {
    PGresult* r;
    ~PgResult() { PQclear(r); }
    ExecStatusType status() const { return PQresultStatus(r); }
};

// A few connections shared by the worker threads; each request borrows one.
class PostgresStore final : public Store {
  public:
    explicit PostgresStore(std::string address) : address_(std::move(address)) {}
    ~PostgresStore() override {
        for (PGconn* c : idle_) PQfinish(c);
    }

    static std::unique_ptr<Store> open(const std::string& address, std::string& error) {
        auto store = std::make_unique<PostgresStore>(address);
        PGconn* c = store->connect(error);
        if (!c) return nullptr;
        if (!migrate(c, error)) {
            PQfinish(c);
            return nullptr;
        }
        store->open_ = 1;
        store->idle_.push_back(c);
        return store;
    }

    bool add(const Submission& s, std::string& error) override {
        const std::string token = newToken();
        const char* values[] = {kindName(s.kind),  s.name.c_str(),       s.email.c_str(),
                                s.message.c_str(), s.receivedAt.c_str(), token.c_str()};
        auto insert = [&](PGconn* c) {
            PgResult r{PQexecParams(c, pgInsert, 6, nullptr, values, nullptr, nullptr, 0)};
            if (r.status() == PGRES_COMMAND_OK) return true;
            error = PQerrorMessage(c);
            return false;
        };
        PGconn* c = borrow(error);
        if (c && insert(c)) return giveBack(c), true;
        if (c && PQstatus(c) == CONNECTION_OK) return giveBack(c), false;  // refused, not dropped
        // The connection was dropped (or none could be made): the database may be restarting.
        // Connect again, waiting a while for it, and try once more; the token keeps a write
        // that did reach the table before the drop from being kept twice.
        if (c) drop(c);
        c = reconnect(error);
        if (!c) return false;
        bool ok = insert(c);
        if (PQstatus(c) == CONNECTION_OK)
            giveBack(c);
        else
            drop(c);
        return ok;
    }

    bool ping(std::string& error) override {
        // An idle connection may be one the database dropped before it restarted: that one is
        // closed and the question asked once more on a new one.
        for (int attempt = 0; attempt < 2; ++attempt) {
            PGconn* c = borrow(error);
            if (!c) return false;
            PgResult r{PQexec(c, pgPing)};
            if (r.status() == PGRES_TUPLES_OK) return giveBack(c), true;
            error = PQerrorMessage(c);
            if (PQstatus(c) == CONNECTION_OK) return giveBack(c), false;
            drop(c);
        }
        return false;
    }

    bool list(std::vector<Stored>& out, std::string& error) override {
        PGconn* c = borrow(error);
        if (!c) return false;
        PgResult r{PQexecParams(c, pgSelect, 0, nullptr, nullptr, nullptr, nullptr, 0)};
        bool ok = r.status() == PGRES_TUPLES_OK;
        if (ok) {
            for (int i = 0; i < PQntuples(r.r); ++i) {
                auto text = [&](int column) {
                    return std::string(PQgetvalue(r.r, i, column),
                                       static_cast<std::size_t>(PQgetlength(r.r, i, column)));
                };
                Stored row;
                row.id = std::stoll(text(0));
                row.submission = {kindOf(text(1)), text(2), text(3), text(4), text(5)};
                out.push_back(std::move(row));
            }
        } else {
            error = PQerrorMessage(c);
        }
        if (PQstatus(c) == CONNECTION_OK)
            giveBack(c);
        else
            drop(c);
        return ok;
    }

  private:
    static constexpr std::size_t maxConnections = 16;
    /// How long a write waits for a restarting database before it is given up.
    static constexpr auto reconnectWait = std::chrono::seconds(20);

    static bool migrate(PGconn* c, std::string& error) {
        auto step = [&](const char* sql, int params = 0, const char* const* values = nullptr,
                        PGresult** keep = nullptr) {
            PGresult* r = PQexecParams(c, sql, params, nullptr, values, nullptr, nullptr, 0);
            bool ok = PQresultStatus(r) == PGRES_COMMAND_OK || PQresultStatus(r) == PGRES_TUPLES_OK;
            if (!ok) error = PQerrorMessage(c);
            if (keep && ok)
                *keep = r;
            else
                PQclear(r);
            return ok;
        };
        const std::string lock =
            "SELECT pg_advisory_xact_lock(" + std::to_string(pgSchemaLock) + ")";
        PGresult* version = nullptr;
        bool ok = step("BEGIN") && step(lock.c_str()) && step(pgVersionTable) &&
                  step(pgVersion, 0, nullptr, &version);
        if (ok) {
            int at = std::atoi(PQgetvalue(version, 0, 0));
            PQclear(version);
            const int steps = static_cast<int>(std::size(pgSteps));
            for (int v = at + 1; ok && v <= steps; ++v) {
                const std::string text = std::to_string(v);
                const char* values[] = {text.c_str()};
                ok = step(pgSteps[v - 1]) && step(pgSetVersion, 1, values);
            }
        }
        ok = ok && step("COMMIT");
        if (!ok) PQclear(PQexec(c, "ROLLBACK"));
        return ok;
    }

    static std::string newToken() {
        thread_local std::mt19937_64 random{std::random_device{}()};
        char buf[40];
        std::snprintf(buf, sizeof buf, "%016llx%016llx", static_cast<unsigned long long>(random()),
                      static_cast<unsigned long long>(random()));
        return buf;
    }

    PGconn* connect(std::string& error) {
        // A database that does not answer is given up after a few seconds, not held forever;
        // the address may say otherwise, as it comes after.
        const char* keys[] = {"connect_timeout", "dbname", nullptr};
        const char* values[] = {"5", address_.c_str(), nullptr};
        PGconn* c = PQconnectdbParams(keys, values, 1);
        if (PQstatus(c) != CONNECTION_OK) {
            error = PQerrorMessage(c);
            PQfinish(c);
            return nullptr;
        }
        PQsetClientEncoding(c, "UTF8");
        // The notices of "IF NOT EXISTS" and the like are not the back end's to print.
        PQsetNoticeProcessor(
            c, [](void*, const char*) {}, nullptr);
        return c;
    }

    // A fresh connection, trying again for a while as a restarting database comes back.
    PGconn* reconnect(std::string& error) {
        {
            std::unique_lock lock(mutex_);
            available_.wait(lock, [&] { return open_ < maxConnections; });
            ++open_;
        }
        const auto until = std::chrono::steady_clock::now() + reconnectWait;
        auto pause = std::chrono::milliseconds(50);
        for (;;) {
            if (PGconn* c = connect(error)) return c;
            if (std::chrono::steady_clock::now() + pause > until) break;
            std::this_thread::sleep_for(pause);
            pause = std::min(pause * 2, std::chrono::milliseconds(1000));
        }
        std::lock_guard lock(mutex_);
        --open_;
        available_.notify_one();
        return nullptr;
    }

    PGconn* borrow(std::string& error) {
        std::unique_lock lock(mutex_);
        for (;;) {
            if (!idle_.empty()) {
                PGconn* c = idle_.back();
                idle_.pop_back();
                return c;
            }
            if (open_ < maxConnections) {
                ++open_;
                lock.unlock();
                PGconn* c = connect(error);
                if (!c) {
                    lock.lock();
                    --open_;
                    available_.notify_one();
                }
                return c;
            }
            available_.wait(lock);
        }
    }

    void giveBack(PGconn* c) {
        std::lock_guard lock(mutex_);
        idle_.push_back(c);
        available_.notify_one();
    }

    // Closes a connection the server dropped, and the idle ones with it: they were opened
    // before the same drop (a restart ends them all), and each would cost its next user a try.
    void drop(PGconn* c) {
        std::vector<PGconn*> idle;
        {
            std::lock_guard lock(mutex_);
            idle.swap(idle_);
            open_ -= idle.size() + 1;
            available_.notify_all();
        }
        PQfinish(c);
        for (PGconn* i : idle) PQfinish(i);
    }

    std::string address_;
    std::mutex mutex_;
    std::condition_variable available_;
    std::vector<PGconn*> idle_;
    std::size_t open_ = 0;
};

std::string csvCell(const std::string& value) {
    std::string v = value;
    if (!v.empty() &&
        (v[0] == '=' || v[0] == '+' || v[0] == '-' || v[0] == '@' || v[0] == '\t' || v[0] == '\r'))
        v.insert(v.begin(), '\'');
    if (v.find_first_of(",\"\r\n") == std::string::npos) return v;
    std::string out = "\"";
    for (char c : v) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

}  // namespace

std::unique_ptr<Store> openStore(const std::string& where, std::string& error) {
    if (where.rfind("postgresql://", 0) == 0 || where.rfind("postgres://", 0) == 0)
        return PostgresStore::open(where, error);
    return SqliteStore::open(where, error);
}

std::string toCsv(const std::vector<Stored>& rows) {
    std::string out = "id,kind,received_at,name,email,message\r\n";
    for (const auto& row : rows) {
        const Submission& s = row.submission;
        out += std::to_string(row.id) + "," + kindName(s.kind) + "," + csvCell(s.receivedAt) + "," +
               csvCell(s.name) + "," + csvCell(s.email) + "," + csvCell(s.message) + "\r\n";
    }
    return out;
}

}  // namespace backend
