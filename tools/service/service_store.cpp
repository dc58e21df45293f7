/*
 * Runs SQL on one SQLite connection whose use is serialized by mutex_. The constructor opens the
 * file and leaves db_ null on failure, after which statements fail instead of reaching SQLite. run
 * and transaction take the mutex and hand the work to runLocked, which binds the parameters, steps
 * the statement and copies out its rows. asInt and asText then read single values from those rows.
 */
#include "service_store.h"

#include <sqlite3.h>

namespace brim::service {

Store::Store(const std::filesystem::path& file) {
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                           nullptr);
  if (rc != SQLITE_OK) {
    // A failed open can still return a handle. Its message must be read before the close below
    // frees it.
    error_ = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    sqlite3_close(db);
    return;
  }
  // Waits up to two seconds for a lock held by another connection before reporting busy.
  sqlite3_busy_timeout(db, 2000);
  // Set before the call below, because ensureSchema refuses to run while db_ is null.
  db_ = db;
  // A file that is not a database fails here, on the first statement that reads it.
  if (!ensureSchema("PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL; SELECT count(*) FROM sqlite_master;")) {
    sqlite3_close(db_);
    db_ = nullptr;
  }
}

Store::~Store() { sqlite3_close(db_); }

bool Store::ensureSchema(const std::string& sql) {
  std::lock_guard lock(mutex_);
  if (!db_) return false;
  char* message = nullptr;
  if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
    error_ = message ? message : "unknown error";
    sqlite3_free(message);
    return false;
  }
  return true;
}

bool Store::run(const std::string& sql, const std::vector<Value>& params, std::vector<Row>* rows, std::string* why) {
  std::lock_guard lock(mutex_);
  return runLocked(sql, params, rows, why);
}

// Takes no lock itself, so the caller must hold mutex_.
bool Store::runLocked(const std::string& sql, const std::vector<Value>& params, std::vector<Row>* rows,
                      std::string* why) {
  if (!db_) {
    if (why) *why = "store not open";
    return false;
  }
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db_, sql.c_str(), static_cast<int>(sql.size()), &stmt, nullptr) != SQLITE_OK) {
    if (why) *why = sqlite3_errmsg(db_);
    return false;
  }
  for (std::size_t i = 0; i < params.size(); ++i) {
    // SQLite numbers parameters from 1, so params[0] fills ?1.
    int index = static_cast<int>(i) + 1;
    const Value& p = params[i];
    if (auto n = std::get_if<std::int64_t>(&p)) {
      sqlite3_bind_int64(stmt, index, *n);
    } else if (auto s = std::get_if<std::string>(&p)) {
      sqlite3_bind_text(stmt, index, s->data(), static_cast<int>(s->size()), SQLITE_TRANSIENT);
    } else {
      sqlite3_bind_null(stmt, index);
    }
  }
  int rc;
  while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    // Without a place for rows, the statement is still stepped to its end.
    if (!rows) continue;
    Row row;
    int columns = sqlite3_column_count(stmt);
    for (int c = 0; c < columns; ++c) {
      switch (sqlite3_column_type(stmt, c)) {
        case SQLITE_NULL: row.emplace_back(std::monostate{}); break;
        case SQLITE_INTEGER: row.emplace_back(static_cast<std::int64_t>(sqlite3_column_int64(stmt, c))); break;
        default: {
          // Other column types arrive as text. The text is fetched before its byte count, since
          // the fetch may convert the value and change its length.
          auto text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, c));
          row.emplace_back(std::string(text ? text : "", static_cast<std::size_t>(sqlite3_column_bytes(stmt, c))));
        }
      }
    }
    rows->push_back(std::move(row));
  }
  bool ok = rc == SQLITE_DONE;
  // Read before finalizing, while the message still belongs to this failure.
  if (!ok && why) *why = sqlite3_errmsg(db_);
  sqlite3_finalize(stmt);
  return ok;
}

bool Store::transaction(const std::function<bool()>& work) {
  std::lock_guard lock(mutex_);
  // IMMEDIATE takes the write lock at once, so no other connection can write between a read and a
  // later write in work.
  if (!runLocked("BEGIN IMMEDIATE", {}, nullptr, nullptr)) return false;
  if (work() && runLocked("COMMIT", {}, nullptr, nullptr)) return true;
  // Reached when work returns false or COMMIT fails.
  runLocked("ROLLBACK", {}, nullptr, nullptr);
  return false;
}

std::int64_t asInt(const Value& v) {
  if (auto n = std::get_if<std::int64_t>(&v)) return *n;
  return 0;
}

std::string asText(const Value& v) {
  if (auto s = std::get_if<std::string>(&v)) return *s;
  if (auto n = std::get_if<std::int64_t>(&v)) return std::to_string(*n);
  return {};
}

}  // namespace brim::service
