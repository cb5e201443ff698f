#pragma once
// Where accepted submissions are kept: an SQLite file by default, or a PostgreSQL database
// (given as "postgresql://..." or "postgres://...") that several back-end processes share: any
// number of them may start at once on a fresh database, and a write that meets a dropped
// connection (the database restarted) reconnects and is tried once more, stored only once.
// Every SQL statement of the back end lives in stores.cpp, with its values bound.
#include <memory>
#include <string>
#include <vector>

#include "submission.hpp"

namespace backend {

/// A stored submission.
struct Stored {
    long long id = 0;
    Submission submission;
};

/// Safe to use from the server's worker threads at once.
class Store {
  public:
    virtual ~Store() = default;
    /// Keeps one submission; false (and `error` set) when the store refused it.
    virtual bool add(const Submission& s, std::string& error) = 0;
    /// Whether the store answers a trivial query now; `error` says why not.
    virtual bool ping(std::string& error) = 0;
    /// Every stored submission, oldest first; false when they cannot be read.
    virtual bool list(std::vector<Stored>& out, std::string& error) = 0;
};

/// Opens (and creates, where missing) the store that `where` names: a PostgreSQL connection
/// address, or else a path of an SQLite file. Null with `error` set when it cannot be opened.
std::unique_ptr<Store> openStore(const std::string& where, std::string& error);

/// The submissions as CSV (RFC 4180) with a header line, for the trust's staff. A cell that a
/// spreadsheet would read as a formula (it starts with "=", "+", "-", "@", a tab or a carriage
/// return) is led by a single quote so it opens as text.
std::string toCsv(const std::vector<Stored>& rows);

}  // namespace backend
