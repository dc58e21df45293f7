// The player state store: a persistent map from a text key to an integer or a
// text, kept in a SQLite database in the data folder.
//
// - One row per key with its kind. A key read with the other kind than it was last written
//   with reads as the fallback; keys are case-sensitive and stored exactly as given.
// - Every write is committed before it returns (WAL journal, synchronous=FULL), so a crash or a
//   power loss never loses a write that has returned.
// - A store file that is corrupt or not a database is moved aside (with its -wal and -shm) with
//   a warning, and a fresh store starts in its place. If no file can be used at all, the store
//   lives in memory for the run, so the game goes on; the same happens when the file stops
//   accepting writes during a run (its rows are carried over). A file that can be read but not
//   written at start (read-only, or a full disk) is read into the memory store, so the player's
//   progress shows although it cannot be saved. Anything but a regular file at the path (a named
//   pipe) is not opened at all.
// - Never throws; failures are logged. Calls are serialised by a mutex.
#pragma once

#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace brim {

/// Fixed log texts of the store, for tests and for anyone reading the log.
inline constexpr std::string_view kPrefsCorruptWarning =
    "prefs: the store file is corrupt or not a database; moved it aside and started a fresh store";
/// Logged when the store has to keep the player state in memory.
inline constexpr std::string_view kPrefsMemoryFallback =
    "prefs: the store file cannot be used; keeping player state in memory for this run";
/// Logged when the store file can be read but not written (a read-only file or folder, a full
/// disk): its rows are read into memory and the run goes on there.
inline constexpr std::string_view kPrefsReadOnly =
    "prefs: the store file can be read but not written; progress cannot be saved this run";

/// A store on one SQLite file (or in memory); the game uses the one of prefs().
class Prefs {
 public:
  Prefs() = default;
  ~Prefs();
  Prefs(const Prefs&) = delete;
  Prefs& operator=(const Prefs&) = delete;

  /// Opens (or creates) the store in `file`, closing any store open before. Returns true when
  /// the store is backed by the file, false when it had to fall back to memory (it is usable
  /// either way).
  bool open(const std::filesystem::path& file);
  /// Opens an empty store in memory, closing any store open before: nothing reaches a file (for
  /// headless runs whose state is thrown away). Returns whether it could be created.
  bool openInMemory();
  /// Closes the store; later calls read fallbacks and drop writes until the next open().
  void close();
  /// Whether a store (file or memory) is open.
  bool isOpen() const;
  /// Whether the open store is backed by its file (false: in memory, or closed): whether the
  /// player's progress is saved.
  bool isPersistent() const;
  /// The file given to the last open().
  std::filesystem::path path() const;

  /// The integer under `key`, or `fallback` when absent or written as text.
  int getInt(std::string_view key, int fallback = 0);
  /// The text under `key`, or `fallback` when absent or written as an integer.
  std::string getString(std::string_view key, std::string_view fallback = {});
  /// Creates or overwrites `key` as an integer; committed when this returns.
  void setInt(std::string_view key, int value);
  /// Creates or overwrites `key` as a text; committed when this returns.
  void setString(std::string_view key, std::string_view value);
  /// Whether `key` is present, whatever its kind.
  bool hasKey(std::string_view key);
  /// The wipe: erases every key; committed when this returns.
  void deleteAll();

 private:
  enum class Kind : int { Integer = 0, Text = 1 };
  enum class OpenResult { Ok, Corrupt, Unusable };

  OpenResult openFile(const std::filesystem::path& file);
  bool openMemory();
  // The rows of a file that cannot be written, copied into a fresh memory store.
  bool openReadOnlyCopy(const std::filesystem::path& file);
  bool prepareAll();
  void finalizeAll();
  void closeDb();
  // Called after a failed statement: logs it and, for a file store, moves to memory.
  void failed(const char* what, int rc);
  void toMemory();
  // Looks `key` up and calls onRow() on its row when there is one; false when it cannot be read.
  template <class OnRow>
  bool readRow(std::string_view key, OnRow&& onRow);
  bool write(std::string_view key, Kind kind, const int* intValue, std::string_view text);

  mutable std::mutex mutex_;
  std::filesystem::path path_;
  sqlite3* db_ = nullptr;
  bool persistent_ = false;
  sqlite3_stmt* get_ = nullptr;
  sqlite3_stmt* set_ = nullptr;
  sqlite3_stmt* has_ = nullptr;
  sqlite3_stmt* wipe_ = nullptr;
};

/// The process's player state store, opened at files::dataFolder()/"prefs.sqlite" on first use.
Prefs& prefs();
/// Closes the process's store; the next prefs() reopens it at the current data folder.
void reopenPrefs();
/// Puts the process's store in memory, empty, until the next reopenPrefs(): a headless run that
/// is thrown away then opens no file and waits for no disk sync.
void usePrefsInMemory();

}  // namespace brim
