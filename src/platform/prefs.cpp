#include "platform/prefs.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <ctime>
#include <system_error>

#include "platform/files.h"
#include "platform/log.h"

namespace brim {
namespace fs = std::filesystem;
namespace {

constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS prefs("
    "key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, value NOT NULL) WITHOUT ROWID";
constexpr const char* kGetSql = "SELECT kind, value FROM prefs WHERE key = ?1";
constexpr const char* kSetSql =
    "INSERT INTO prefs(key, kind, value) VALUES(?1, ?2, ?3) "
    "ON CONFLICT(key) DO UPDATE SET kind = excluded.kind, value = excluded.value";
constexpr const char* kHasSql = "SELECT 1 FROM prefs WHERE key = ?1";
constexpr const char* kWipeSql = "DELETE FROM prefs";

// Errors that mean "the bytes in this file are not a usable database": the file is moved aside.
bool isCorruption(int rc) {
  int primary = rc & 0xff;
  return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

// Binds a text without copying it (the statement is reset before the text goes away). A null
// pointer would bind SQL NULL, so an empty view binds "".
int bindText(sqlite3_stmt* st, int index, std::string_view text) {
  if (text.size() > static_cast<size_t>(INT_MAX)) return SQLITE_TOOBIG;
  return sqlite3_bind_text(st, index, text.data() ? text.data() : "", static_cast<int>(text.size()),
                           SQLITE_STATIC);
}

// Runs one statement to its end, keeping the first row's first column as text in `firstValue`.
int runSql(sqlite3* db, const char* sql, std::string* firstValue = nullptr) {
  sqlite3_stmt* st = nullptr;
  int rc = sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
  if (rc != SQLITE_OK) return rc;
  bool first = true;
  while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
    if (first && firstValue) {
      const unsigned char* t = sqlite3_column_text(st, 0);
      *firstValue = t ? reinterpret_cast<const char*>(t) : "";
    }
    first = false;
  }
  sqlite3_finalize(st);
  return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

// Renames `from` to `to` when `from` exists; true when nothing was left behind.
bool moveIfPresent(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  if (!fs::exists(fs::symlink_status(from, ec))) return true;
  fs::rename(from, to, ec);
  return !ec;
}

// Moves a broken store file and its WAL companions out of the way:
// "prefs.sqlite" -> "prefs.sqlite.corrupt-<unix time>" (plus "-wal", "-shm").
bool moveAside(const fs::path& file) {
  std::string base = file.string() + ".corrupt-" + std::to_string(std::time(nullptr));
  std::string aside = base;
  std::error_code ec;
  for (int n = 1; fs::exists(fs::symlink_status(aside, ec)) && n < 1000; ++n) {
    aside = base + "-" + std::to_string(n);
  }
  if (!moveIfPresent(file, aside)) return false;
  moveIfPresent(file.string() + "-wal", aside + "-wal");
  moveIfPresent(file.string() + "-shm", aside + "-shm");
  log::info("prefs: moved " + file.string() + " to " + aside);
  return true;
}

// Whether the file, when present and not empty, starts with SQLite's header. Checked before
// SQLite sees the file: SQLite would read a stray -wal beside garbage and delete it on close.
bool hasDatabaseHeader(const fs::path& file) {
  int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return true;  // missing (a new store) or unreadable (SQLite reports it)
  struct stat st{};
  bool ok = true;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
    static constexpr char kMagic[16] = {'S', 'Q', 'L', 'i', 't', 'e', ' ', 'f',
                                        'o', 'r', 'm', 'a', 't', ' ', '3', '\0'};
    char head[16] = {};
    ssize_t n = ::pread(fd, head, sizeof head, 0);
    ok = n == static_cast<ssize_t>(sizeof head) && std::memcmp(head, kMagic, sizeof head) == 0;
  }
  ::close(fd);
  return ok;
}

}  // namespace

Prefs::~Prefs() { close(); }

bool Prefs::open(const fs::path& file) {
  std::lock_guard lock(mutex_);
  closeDb();
  path_ = file;
  OpenResult result = openFile(file);
  if (result == OpenResult::Corrupt) {
    closeDb();
    log::warn(kPrefsCorruptWarning);
    result = moveAside(file) ? openFile(file) : OpenResult::Unusable;
  }
  if (result != OpenResult::Ok) {
    closeDb();
    if (result == OpenResult::Unusable && openReadOnlyCopy(file)) {
      log::warn(std::string(kPrefsReadOnly) + " (" + file.string() + ")");
      return false;
    }
    log::warn(std::string(kPrefsMemoryFallback) + " (" + file.string() + ")");
    openMemory();
  }
  return persistent_;
}

bool Prefs::openReadOnlyCopy(const fs::path& file) {
  std::error_code ec;
  if (!fs::is_regular_file(file, ec)) return false;
  // Read-only first (it still sees rows in a WAL left by a crash); a folder where SQLite cannot
  // even make the WAL's shared-memory file needs the file opened as immutable.
  const std::string uris[] = {"", std::string("file:") + file.string() + "?immutable=1"};
  for (const std::string& uri : uris) {
    sqlite3* src = nullptr;
    int flags = SQLITE_OPEN_READONLY | (uri.empty() ? 0 : SQLITE_OPEN_URI);
    int rc = sqlite3_open_v2(uri.empty() ? file.c_str() : uri.c_str(), &src, flags, nullptr);
    std::string check;
    if (rc == SQLITE_OK) rc = runSql(src, "PRAGMA quick_check", &check);
    if (rc == SQLITE_OK && check == "ok" && openMemory()) {
      bool copied = false;
      if (sqlite3_backup* b = sqlite3_backup_init(db_, "main", src, "main")) {
        copied = sqlite3_backup_step(b, -1) == SQLITE_DONE;
        sqlite3_backup_finish(b);
      }
      sqlite3_close_v2(src);
      // The copy must have our table; prepareAll() fails (and the caller starts empty) if not.
      if (copied && runSql(db_, kSchema) == SQLITE_OK && prepareAll()) return true;
      closeDb();
      return false;
    }
    sqlite3_close_v2(src);
  }
  return false;
}

Prefs::OpenResult Prefs::openFile(const fs::path& file) {
  std::error_code ec;
  if (file.has_parent_path()) fs::create_directories(file.parent_path(), ec);
  // SQLite would wait on a named pipe for ever; a folder or device is not ours to move aside.
  auto st = fs::status(file, ec);
  if (!ec && fs::exists(st) && !fs::is_regular_file(st)) {
    log::error("prefs: the store path is not a regular file");
    return OpenResult::Unusable;
  }
  if (!hasDatabaseHeader(file)) {
    log::error("prefs: the store file has no database header");
    return OpenResult::Corrupt;
  }
  int rc = sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  if (rc != SQLITE_OK) {
    log::error(std::string("prefs: could not open the store: ") +
               (db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc)));
    return isCorruption(rc) ? OpenResult::Corrupt : OpenResult::Unusable;
  }
  sqlite3_extended_result_codes(db_, 1);
  sqlite3_busy_timeout(db_, 5000);
  if (sqlite3_db_readonly(db_, "main") == 1) {
    log::error("prefs: the store file is read-only");
    return OpenResult::Unusable;
  }

  // The first statement reads the file header: garbage shows up here as SQLITE_NOTADB, a
  // damaged database as SQLITE_CORRUPT or a failed check. Nothing is written before the file
  // has passed, so a file that is moved aside keeps its bytes as they were.
  std::string check;
  rc = runSql(db_, "PRAGMA quick_check", &check);
  if (rc == SQLITE_OK && check != "ok") {
    log::error("prefs: integrity check failed: " + check);
    return OpenResult::Corrupt;
  }
  if (rc == SQLITE_OK) rc = runSql(db_, kSchema);
  if (rc != SQLITE_OK) {
    log::error(std::string("prefs: could not open the store: ") + sqlite3_errmsg(db_));
    return isCorruption(rc) ? OpenResult::Corrupt : OpenResult::Unusable;
  }
  // A database of some other shape under our name (no usable "prefs" table) counts as not ours.
  if (!prepareAll()) {
    log::error(std::string("prefs: the store has an unknown layout: ") + sqlite3_errmsg(db_));
    return OpenResult::Corrupt;
  }
  // Durability: each commit is appended to the WAL and synced before the write returns.
  std::string mode;
  rc = runSql(db_, "PRAGMA journal_mode=WAL", &mode);
  if (rc == SQLITE_OK && mode != "wal") {
    // Some file systems cannot share memory for WAL; a rollback journal with full sync is as
    // durable, only slower.
    log::warn("prefs: WAL journal unavailable, using a rollback journal");
  }
  if (rc == SQLITE_OK) rc = runSql(db_, "PRAGMA synchronous=FULL");
  if (rc != SQLITE_OK) {
    log::error(std::string("prefs: could not open the store: ") + sqlite3_errmsg(db_));
    return isCorruption(rc) ? OpenResult::Corrupt : OpenResult::Unusable;
  }
  persistent_ = true;
  return OpenResult::Ok;
}

bool Prefs::openMemory() {
  persistent_ = false;
  if (sqlite3_open_v2(":memory:", &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
          SQLITE_OK ||
      runSql(db_, kSchema) != SQLITE_OK || !prepareAll()) {
    log::error("prefs: could not create the in-memory store");
    closeDb();
    return false;
  }
  return true;
}

bool Prefs::prepareAll() {
  finalizeAll();
  if (sqlite3_prepare_v3(db_, kGetSql, -1, SQLITE_PREPARE_PERSISTENT, &get_, nullptr) == SQLITE_OK &&
      sqlite3_prepare_v3(db_, kSetSql, -1, SQLITE_PREPARE_PERSISTENT, &set_, nullptr) == SQLITE_OK &&
      sqlite3_prepare_v3(db_, kHasSql, -1, SQLITE_PREPARE_PERSISTENT, &has_, nullptr) == SQLITE_OK &&
      sqlite3_prepare_v3(db_, kWipeSql, -1, SQLITE_PREPARE_PERSISTENT, &wipe_, nullptr) ==
          SQLITE_OK) {
    return true;
  }
  finalizeAll();
  return false;
}

void Prefs::finalizeAll() {
  for (sqlite3_stmt** st : {&get_, &set_, &has_, &wipe_}) {
    sqlite3_finalize(*st);
    *st = nullptr;
  }
}

void Prefs::closeDb() {
  finalizeAll();
  if (db_) sqlite3_close_v2(db_);
  db_ = nullptr;
  persistent_ = false;
}

bool Prefs::openInMemory() {
  std::lock_guard lock(mutex_);
  closeDb();
  path_.clear();
  return openMemory();
}

void Prefs::close() {
  std::lock_guard lock(mutex_);
  closeDb();
}

bool Prefs::isOpen() const {
  std::lock_guard lock(mutex_);
  return db_ != nullptr;
}

bool Prefs::isPersistent() const {
  std::lock_guard lock(mutex_);
  return persistent_;
}

fs::path Prefs::path() const {
  std::lock_guard lock(mutex_);
  return path_;
}

void Prefs::failed(const char* what, int rc) {
  log::error(std::string("prefs: ") + what + " failed: " + sqlite3_errstr(rc) + " (" +
             (db_ ? sqlite3_errmsg(db_) : "") + ")");
  if (persistent_) toMemory();
}

// The file stopped working mid-run (disk full, file removed, corruption): copy what it still
// holds into a memory store and carry on there, so later reads see every write of the run.
void Prefs::toMemory() {
  sqlite3* mem = nullptr;
  if (sqlite3_open_v2(":memory:", &mem, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
      SQLITE_OK) {
    sqlite3_close_v2(mem);
    closeDb();
    return;
  }
  bool copied = false;
  if (sqlite3_backup* b = sqlite3_backup_init(mem, "main", db_, "main")) {
    copied = sqlite3_backup_step(b, -1) == SQLITE_DONE;
    sqlite3_backup_finish(b);
  }
  closeDb();
  db_ = mem;
  log::warn(kPrefsMemoryFallback);
  if (!copied) {
    log::error("prefs: could not copy the store into memory; starting empty");
    runSql(db_, "DROP TABLE IF EXISTS prefs");
  }
  if (runSql(db_, kSchema) != SQLITE_OK || !prepareAll()) {
    log::error("prefs: could not create the in-memory store");
    closeDb();
  }
}

// The caller holds the mutex. A read that fails on the file moves the store into memory
// (failed) and is tried once more there.
template <class OnRow>
bool Prefs::readRow(std::string_view key, OnRow&& onRow) {
  for (int attempt = 0; attempt < 2 && db_; ++attempt) {
    int rc = bindText(get_, 1, key);
    if (rc == SQLITE_OK) rc = sqlite3_step(get_);
    if (rc == SQLITE_ROW) {
      onRow();
      rc = SQLITE_DONE;
    }
    sqlite3_reset(get_);
    sqlite3_clear_bindings(get_);
    if (rc == SQLITE_DONE) return true;
    bool wasFile = persistent_;
    failed("read", rc);
    if (!wasFile) break;
  }
  return false;
}

int Prefs::getInt(std::string_view key, int fallback) {
  std::lock_guard lock(mutex_);
  int result = fallback;
  readRow(key, [&] {
    if (sqlite3_column_int(get_, 0) == static_cast<int>(Kind::Integer) &&
        sqlite3_column_type(get_, 1) == SQLITE_INTEGER) {
      sqlite3_int64 v = sqlite3_column_int64(get_, 1);
      if (v >= INT_MIN && v <= INT_MAX) result = static_cast<int>(v);
    }
  });
  return result;
}

std::string Prefs::getString(std::string_view key, std::string_view fallback) {
  std::lock_guard lock(mutex_);
  std::string result(fallback);
  readRow(key, [&] {
    if (sqlite3_column_int(get_, 0) == static_cast<int>(Kind::Text) &&
        sqlite3_column_type(get_, 1) == SQLITE_TEXT) {
      const unsigned char* t = sqlite3_column_text(get_, 1);
      int n = sqlite3_column_bytes(get_, 1);
      result.assign(t ? reinterpret_cast<const char*>(t) : "", static_cast<size_t>(n));
    }
  });
  return result;
}

bool Prefs::hasKey(std::string_view key) {
  std::lock_guard lock(mutex_);
  for (int attempt = 0; attempt < 2 && db_; ++attempt) {
    int rc = bindText(has_, 1, key);
    if (rc == SQLITE_OK) rc = sqlite3_step(has_);
    bool found = rc == SQLITE_ROW;
    sqlite3_reset(has_);
    sqlite3_clear_bindings(has_);
    if (rc == SQLITE_ROW || rc == SQLITE_DONE) return found;
    bool wasFile = persistent_;
    failed("read", rc);
    if (!wasFile) break;
  }
  return false;
}

bool Prefs::write(std::string_view key, Kind kind, const int* intValue, std::string_view text) {
  for (int attempt = 0; attempt < 2 && db_; ++attempt) {
    int rc = bindText(set_, 1, key);
    if (rc == SQLITE_OK) rc = sqlite3_bind_int(set_, 2, static_cast<int>(kind));
    if (rc == SQLITE_OK) {
      rc = intValue ? sqlite3_bind_int(set_, 3, *intValue) : bindText(set_, 3, text);
    }
    // Autocommit: the row is in the WAL and synced to disk when step returns.
    if (rc == SQLITE_OK) rc = sqlite3_step(set_);
    sqlite3_reset(set_);
    sqlite3_clear_bindings(set_);
    if (rc == SQLITE_DONE) return true;
    if ((rc & 0xff) == SQLITE_TOOBIG) {
      log::error("prefs: write failed: the key or value is too large");
      return false;
    }
    bool wasFile = persistent_;
    failed("write", rc);
    if (!wasFile) break;
  }
  return false;
}

void Prefs::setInt(std::string_view key, int value) {
  std::lock_guard lock(mutex_);
  write(key, Kind::Integer, &value, {});
}

void Prefs::setString(std::string_view key, std::string_view value) {
  std::lock_guard lock(mutex_);
  write(key, Kind::Text, nullptr, value);
}

void Prefs::deleteAll() {
  std::lock_guard lock(mutex_);
  for (int attempt = 0; attempt < 2 && db_; ++attempt) {
    int rc = sqlite3_step(wipe_);
    sqlite3_reset(wipe_);
    if (rc == SQLITE_DONE) return;
    bool wasFile = persistent_;
    failed("wipe", rc);
    if (!wasFile) break;
  }
}

namespace {
std::mutex& globalMutex() {
  static std::mutex m;
  return m;
}
Prefs& globalPrefs() {
  static Prefs p;
  return p;
}
}  // namespace

Prefs& prefs() {
  std::lock_guard lock(globalMutex());
  Prefs& p = globalPrefs();
  if (!p.isOpen()) p.open(files::dataFolder() / "prefs.sqlite");
  return p;
}

void reopenPrefs() {
  std::lock_guard lock(globalMutex());
  globalPrefs().close();
}

void usePrefsInMemory() {
  std::lock_guard lock(globalMutex());
  globalPrefs().openInMemory();
}

}  // namespace brim
