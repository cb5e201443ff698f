#pragma once
// Reading a database file straight, bypassing the app, so tests see what is really stored.
#include <sqlite3.h>

#include <filesystem>
#include <string>
#include <vector>

namespace apptest {

/// Rows of a query as "|"-joined texts ("NULL" for a missing value); one "error: ..." row when
/// the query cannot be prepared.
inline std::vector<std::string> plain(const std::filesystem::path& file, const std::string& sql) {
    std::vector<std::string> rows;
    sqlite3* db = nullptr;
    sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK) {
        while (sqlite3_step(st) == SQLITE_ROW) {
            std::string row;
            for (int i = 0; i < sqlite3_column_count(st); ++i) {
                if (i) row += "|";
                auto* t = sqlite3_column_text(st, i);
                row += t ? reinterpret_cast<const char*>(t) : "NULL";
            }
            rows.push_back(row);
        }
    } else {
        rows.push_back(std::string("error: ") + sqlite3_errmsg(db));
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return rows;
}

}  // namespace apptest
