#include "stores.hpp"

#include <libpq-fe.h>
#include <sqlite3.h>

#include <condition_variable>
#include <mutex>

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

// Several processes may start at once against one database: the advisory lock lets only one
// of them create the table.
const char* const pgSchema =
    "SELECT pg_advisory_lock(727001);"
    "CREATE TABLE IF NOT EXISTS submissions ("
    " id BIGSERIAL PRIMARY KEY,"
    " kind TEXT NOT NULL, name TEXT NOT NULL, email TEXT NOT NULL,"
    " message TEXT NOT NULL DEFAULT '', received_at TEXT NOT NULL);"
    "SELECT pg_advisory_unlock(727001);";
const char* const pgInsert =
    "INSERT INTO submissions (kind, name, email, message, received_at) "
    "VALUES ($1, $2, $3, $4, $5)";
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
        // Other processes may write the same file; they wait for each other's writes.
        sqlite3_busy_timeout(db, 10'000);
        char* message = nullptr;
        if (sqlite3_exec(db, sqliteSchema, nullptr, nullptr, &message) != SQLITE_OK) {
            error = message ? message : "cannot create the table";
            sqlite3_free(message);
            sqlite3_close(db);
            return nullptr;
        }
        return std::make_unique<SqliteStore>(db);
    }

    bool add(const Submission& s, std::string& error) override {
        std::lock_guard lock(mutex_);
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db_, sqliteInsert, -1, &st, nullptr) != SQLITE_OK) {
            error = sqlite3_errmsg(db_);
            return false;
        }
        const std::string* values[] = {nullptr, &s.name, &s.email, &s.message, &s.receivedAt};
        sqlite3_bind_text(st, 1, kindName(s.kind), -1, SQLITE_STATIC);
        for (int i = 1; i < 5; ++i)
            sqlite3_bind_text(st, i + 1, values[i]->data(), static_cast<int>(values[i]->size()),
                              SQLITE_TRANSIENT);
        bool ok = sqlite3_step(st) == SQLITE_DONE;
        if (!ok) error = sqlite3_errmsg(db_);
        sqlite3_finalize(st);
        return ok;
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
    sqlite3* db_;
    std::mutex mutex_;
};

struct PgResult {
    PGresult* r;
    ~PgResult() { PQclear(r); }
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
        PgResult r{PQexec(c, pgSchema)};
        if (PQresultStatus(r.r) != PGRES_TUPLES_OK && PQresultStatus(r.r) != PGRES_COMMAND_OK) {
            error = PQerrorMessage(c);
            PQfinish(c);
            return nullptr;
        }
        store->open_ = 1;
        store->idle_.push_back(c);
        return store;
    }

    bool add(const Submission& s, std::string& error) override {
        PGconn* c = borrow(error);
        if (!c) return false;
        const char* values[] = {kindName(s.kind), s.name.c_str(), s.email.c_str(),
                                s.message.c_str(), s.receivedAt.c_str()};
        PgResult r{PQexecParams(c, pgInsert, 5, nullptr, values, nullptr, nullptr, 0)};
        bool ok = PQresultStatus(r.r) == PGRES_COMMAND_OK;
        if (!ok) error = PQerrorMessage(c);
        giveBack(c);
        return ok;
    }

    bool list(std::vector<Stored>& out, std::string& error) override {
        PGconn* c = borrow(error);
        if (!c) return false;
        PgResult r{PQexecParams(c, pgSelect, 0, nullptr, nullptr, nullptr, nullptr, 0)};
        bool ok = PQresultStatus(r.r) == PGRES_TUPLES_OK;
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
        giveBack(c);
        return ok;
    }

  private:
    static constexpr std::size_t maxConnections = 8;

    PGconn* connect(std::string& error) {
        PGconn* c = PQconnectdb(address_.c_str());
        if (PQstatus(c) != CONNECTION_OK) {
            error = PQerrorMessage(c);
            PQfinish(c);
            return nullptr;
        }
        PQsetClientEncoding(c, "UTF8");
        return c;
    }

    PGconn* borrow(std::string& error) {
        std::unique_lock lock(mutex_);
        for (;;) {
            if (!idle_.empty()) {
                PGconn* c = idle_.back();
                idle_.pop_back();
                lock.unlock();
                // A connection the server dropped is opened again once.
                if (PQstatus(c) != CONNECTION_OK) PQreset(c);
                if (PQstatus(c) == CONNECTION_OK) return c;
                error = PQerrorMessage(c);
                PQfinish(c);
                lock.lock();
                --open_;
                return nullptr;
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
