// The service's records: one SQLite file, reached only through statements with bound parameters.
//
// Each route group creates its own tables with ensureSchema() when it registers. Calls may come
// from several server threads at once; one mutex serialises them (the service is for local play
// and tests, not for load). Every write is committed before the call returns.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <variant>
#include <vector>

struct sqlite3;

namespace brim::service {

/// One bound parameter or column value: an integer, a text, or null (std::monostate).
using Value = std::variant<std::monostate, std::int64_t, std::string>;
/// One result row.
using Row = std::vector<Value>;

/// The SQLite file of the service.
class Store {
 public:
  /// Opens (or creates) the file; check ok() and error() afterwards.
  explicit Store(const std::filesystem::path& file);
  ~Store();
  Store(const Store&) = delete;
  Store& operator=(const Store&) = delete;

  /// Whether the file is open and usable.
  bool ok() const { return db_ != nullptr; }
  /// Why it is not (empty when ok).
  const std::string& error() const { return error_; }

  /// Runs a script of schema statements (CREATE TABLE IF NOT EXISTS ...); no parameters.
  bool ensureSchema(const std::string& sql);
  /// Runs one statement with `params` bound to ?1, ?2, ...; the rows it yields go to `rows`
  /// (when given). False, with the reason in `why`, when SQLite refuses it.
  bool run(const std::string& sql, const std::vector<Value>& params, std::vector<Row>* rows = nullptr,
           std::string* why = nullptr);
  /// Runs `work` inside one transaction under the store's lock; it commits when `work` returns
  /// true and rolls back otherwise. `work` calls run() freely (the lock is re-entrant).
  bool transaction(const std::function<bool()>& work);

 private:
  bool runLocked(const std::string& sql, const std::vector<Value>& params, std::vector<Row>* rows,
                 std::string* why);
  sqlite3* db_ = nullptr;
  std::string error_;
  std::recursive_mutex mutex_;
};

/// The integer in a column value (0 for null or text).
std::int64_t asInt(const Value& v);
/// The text in a column value (empty for null; an integer in decimal).
std::string asText(const Value& v);

}  // namespace brim::service
