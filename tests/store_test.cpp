// The player state store (platform/prefs.h) on a real SQLite file in a temporary folder:
// round trips across reopening, kinds, absent keys, the wipe, literal key names, broken files,
// unusable folders, and writes surviving a SIGKILL of the writing process.
#include <fcntl.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/files.h"
#include "platform/log.h"
#include "platform/prefs.h"
#include "temp_folder.h"

namespace fs = std::filesystem;
using brim::Prefs;

namespace {

using brim::test::TempFolder;

// Runs one statement on its own connection and returns the first column of the first row.
std::string rawQuery(const fs::path& file, const char* sql) {
  sqlite3* db = nullptr;
  std::string out = "<error>";
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK) {
      int rc = sqlite3_step(st);
      if (rc == SQLITE_ROW) {
        const unsigned char* t = sqlite3_column_text(st, 0);
        out = t ? reinterpret_cast<const char*>(t) : "";
      } else if (rc == SQLITE_DONE) {
        out = "<none>";
      } else {
        out = std::string("<error ") + sqlite3_errmsg(db) + ">";
      }
      sqlite3_finalize(st);
    }
  }
  sqlite3_close(db);
  return out;
}

std::string fileBytes(const fs::path& file) { return brim::files::readText(file).value_or(""); }

void writeBytes(const fs::path& file, const std::string& bytes) {
  std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

// Files beside `file` whose names start with its name plus ".corrupt-".
std::vector<fs::path> asideFiles(const fs::path& file) {
  std::vector<fs::path> out;
  std::string prefix = file.filename().string() + ".corrupt-";
  for (const auto& e : fs::directory_iterator(file.parent_path())) {
    if (e.path().filename().string().rfind(prefix, 0) == 0) out.push_back(e.path());
  }
  return out;
}

TEST(PlatformPrefs, WritesSurviveCloseAndReopen) {
  TempFolder dir;
  const fs::path file = dir.path() / "prefs.sqlite";
  const std::string nul("a\0b", 3);
  const std::string big(100000, 'x');
  {
    Prefs p;
    ASSERT_TRUE(p.open(file));
    EXPECT_TRUE(p.isPersistent());
    EXPECT_EQ(p.path(), file);
    p.setInt("Coins", 50);
    p.setInt("Coins", 150);  // overwrite
    p.setInt("Min", INT_MIN);
    p.setInt("Max", INT_MAX);
    p.setInt("Zero", 0);
    p.setString("StarCountFB", "3210");
    p.setString("Empty", "");
    p.setString("Utf8", "Grüße ✓");
    p.setString("Nul", nul);
    p.setString("Big", big);
    // Visible at once in the same run.
    EXPECT_EQ(p.getInt("Coins"), 150);
    EXPECT_EQ(p.getString("StarCountFB"), "3210");
  }
  // The store file is in WAL mode, so commits are appends to the log.
  EXPECT_EQ(rawQuery(file, "PRAGMA journal_mode"), "wal");

  Prefs p;
  ASSERT_TRUE(p.open(file));
  EXPECT_EQ(p.getInt("Coins"), 150);
  EXPECT_EQ(p.getInt("Min"), INT_MIN);
  EXPECT_EQ(p.getInt("Max"), INT_MAX);
  EXPECT_EQ(p.getInt("Zero", 9), 0);
  EXPECT_EQ(p.getString("StarCountFB"), "3210");
  EXPECT_EQ(p.getString("Empty", "fallback"), "");
  EXPECT_EQ(p.getString("Utf8"), "Grüße ✓");
  EXPECT_EQ(p.getString("Nul"), nul);
  EXPECT_EQ(p.getString("Big"), big);
}

TEST(PlatformPrefs, KindsAbsentKeysAndCase) {
  TempFolder dir;
  Prefs p;
  ASSERT_TRUE(p.open(dir.path() / "prefs.sqlite"));

  // Absent keys read as the fallback and are not present.
  EXPECT_EQ(p.getInt("Coins"), 0);
  EXPECT_EQ(p.getInt("Coins", 7), 7);
  EXPECT_EQ(p.getString("lastOpenDate"), "");
  EXPECT_EQ(p.getString("lastOpenDate", "none"), "none");
  EXPECT_FALSE(p.hasKey("RewardsRequestSent"));

  // A key read with the other kind reads as the fallback, and is present either way.
  p.setInt("RewardsRequestSent", 0);
  p.setString("JsonVersionNo", "12");
  EXPECT_TRUE(p.hasKey("RewardsRequestSent"));
  EXPECT_TRUE(p.hasKey("JsonVersionNo"));
  EXPECT_EQ(p.getString("RewardsRequestSent", "fb"), "fb");
  EXPECT_EQ(p.getInt("JsonVersionNo", -1), -1);  // "12" is text, not the integer 12

  // Rewriting with the other kind changes the kind.
  p.setString("RewardsRequestSent", "yes");
  EXPECT_EQ(p.getString("RewardsRequestSent"), "yes");
  EXPECT_EQ(p.getInt("RewardsRequestSent", 5), 5);

  // Keys are case-sensitive.
  p.setInt("Coins", 1);
  p.setInt("coins", 2);
  p.setInt("COINS", 3);
  EXPECT_EQ(p.getInt("Coins"), 1);
  EXPECT_EQ(p.getInt("coins"), 2);
  EXPECT_EQ(p.getInt("COINS"), 3);
  EXPECT_FALSE(p.hasKey("cOins"));
}

TEST(PlatformPrefs, WipeErasesEveryKeyDurably) {
  TempFolder dir;
  const fs::path file = dir.path() / "prefs.sqlite";
  {
    Prefs p;
    ASSERT_TRUE(p.open(file));
    for (int i = 1; i <= 50; ++i) p.setInt(std::to_string(i), 1);
    p.setString("StarCountFB", "333");
    p.deleteAll();
    EXPECT_FALSE(p.hasKey("1"));
    EXPECT_FALSE(p.hasKey("StarCountFB"));
    EXPECT_EQ(p.getString("StarCountFB"), "");
    p.setInt("CoinState", 1);  // the store keeps working after a wipe
  }
  Prefs p;
  ASSERT_TRUE(p.open(file));
  for (int i = 1; i <= 50; ++i) EXPECT_FALSE(p.hasKey(std::to_string(i))) << i;
  EXPECT_FALSE(p.hasKey("StarCountFB"));
  EXPECT_EQ(p.getInt("CoinState"), 1);
  EXPECT_EQ(rawQuery(file, "SELECT count(*) FROM prefs"), "1");
}

TEST(PlatformPrefs, KeyNamesAreStoredLiterally) {
  const std::vector<std::string> keys = {
      "plain",
      "it's",
      "\"quoted\"",
      "'; DROP TABLE prefs; --",
      "x' OR '1'='1",
      "?1",
      ":key",
      "%",
      "_",
      "a%",
      "with space",
      "",
      "Ключ",
      std::string("nul\0inside", 10),
      std::string("nul\0other", 9),
  };
  TempFolder dir;
  const fs::path file = dir.path() / "prefs.sqlite";
  {
    Prefs p;
    ASSERT_TRUE(p.open(file));
    for (size_t i = 0; i < keys.size(); ++i) {
      p.setString(keys[i], "v:" + keys[i]);
      p.setInt(keys[i] + "#n", static_cast<int>(i));
    }
  }
  Prefs p;
  ASSERT_TRUE(p.open(file));
  for (size_t i = 0; i < keys.size(); ++i) {
    SCOPED_TRACE("key #" + std::to_string(i));
    EXPECT_TRUE(p.hasKey(keys[i]));
    EXPECT_EQ(p.getString(keys[i]), "v:" + keys[i]);
    EXPECT_EQ(p.getInt(keys[i] + "#n", -1), static_cast<int>(i));
  }
  // No pattern matching and no injected statement: exactly our rows, table intact.
  EXPECT_FALSE(p.hasKey("x"));
  EXPECT_FALSE(p.hasKey("nul"));
  EXPECT_EQ(rawQuery(file, "SELECT count(*) FROM prefs"), std::to_string(keys.size() * 2));
}

// A real store file with many rows, closed cleanly (so all its pages are in the main file).
void makeBigStore(const fs::path& file) {
  Prefs p;
  ASSERT_TRUE(p.open(file));
  for (int i = 0; i < 3000; ++i) p.setString("key" + std::to_string(i), std::string(100, 'v'));
}

TEST(PlatformPrefs, BrokenFileIsMovedAsideAndAFreshStoreStarts) {
  struct Case {
    const char* name;
    void (*make)(const fs::path& file);
  };
  const Case cases[] = {
      {"garbage bytes",
       [](const fs::path& f) {
         std::string junk;
         std::mt19937 rng(1);
         for (int i = 0; i < 20000; ++i) junk += static_cast<char>(rng());
         writeBytes(f, junk);
       }},
      {"text file", [](const fs::path& f) { writeBytes(f, "{\"Coins\": 50}\n"); }},
      {"garbage with WAL companions",
       [](const fs::path& f) {
         writeBytes(f, std::string(8192, '\x5a'));
         writeBytes(f.string() + "-wal", std::string(5000, '\x01'));
         writeBytes(f.string() + "-shm", std::string(32768, '\x02'));
       }},
      {"truncated database",
       [](const fs::path& f) {
         makeBigStore(f);
         fs::resize_file(f, fs::file_size(f) / 2);
       }},
      {"database of another layout",
       [](const fs::path& f) {
         sqlite3* db = nullptr;
         sqlite3_open(f.c_str(), &db);
         sqlite3_exec(db, "CREATE TABLE prefs(name TEXT, data BLOB)", nullptr, nullptr, nullptr);
         sqlite3_close(db);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder dir;
    const fs::path file = dir.path() / "prefs.sqlite";
    c.make(file);
    const std::string before = fileBytes(file);

    brim::log::Capture capture;
    {
      Prefs p;
      EXPECT_TRUE(p.open(file));  // fresh and persistent, not a memory fallback
      EXPECT_TRUE(capture.has(brim::kPrefsCorruptWarning));
      EXPECT_FALSE(p.hasKey("key1"));
      p.setInt("Coins", 50);
      EXPECT_EQ(p.getInt("Coins"), 50);
    }
    // The broken file is kept beside the new one, byte for byte, with its companions.
    std::vector<fs::path> aside = asideFiles(file);
    ASSERT_FALSE(aside.empty());
    fs::path main;
    for (const fs::path& a : aside) {
      std::string n = a.string();
      if (!n.ends_with("-wal") && !n.ends_with("-shm")) main = a;
    }
    EXPECT_EQ(fileBytes(main), before);
    if (std::string(c.name) == "garbage with WAL companions") {
      EXPECT_TRUE(fs::exists(main.string() + "-wal"));
      EXPECT_TRUE(fs::exists(main.string() + "-shm"));
    }
    // The fresh store is a proper database that keeps its writes.
    capture.clear();
    Prefs again;
    EXPECT_TRUE(again.open(file));
    EXPECT_FALSE(capture.has(brim::kPrefsCorruptWarning));
    EXPECT_EQ(again.getInt("Coins"), 50);
    again.close();
    EXPECT_EQ(rawQuery(file, "PRAGMA integrity_check"), "ok");
  }
}

TEST(PlatformPrefs, UnusableLocationFallsBackToMemory) {
  TempFolder dir;
  writeBytes(dir.path() / "a-file", "not a folder");
  fs::create_directories(dir.path() / "a-folder");
  const fs::path places[] = {
      dir.path() / "a-file" / "prefs.sqlite",  // the parent folder is a file
      dir.path() / "a-folder",                 // the store path is a folder
  };
  for (const fs::path& place : places) {
    SCOPED_TRACE(place.string());
    brim::log::Capture capture;
    Prefs p;
    EXPECT_FALSE(p.open(place));
    EXPECT_TRUE(p.isOpen());
    EXPECT_FALSE(p.isPersistent());
    EXPECT_TRUE(capture.contains(brim::kPrefsMemoryFallback));
    // The game runs on: the memory store behaves like the real one.
    p.setInt("Coins", 50);
    p.setString("StarCountFB", "3");
    EXPECT_EQ(p.getInt("Coins"), 50);
    EXPECT_EQ(p.getString("StarCountFB"), "3");
    EXPECT_TRUE(p.hasKey("Coins"));
    p.deleteAll();
    EXPECT_FALSE(p.hasKey("Coins"));
  }
  EXPECT_TRUE(fs::is_directory(dir.path() / "a-folder"));  // a folder is never moved aside
}

TEST(PlatformPrefs, FileThatStopsTakingWritesMovesTheRunToMemory) {
  // In a child process, because the file size limit stays with the process: the store file
  // may not grow past 256 KiB, so a 1 MiB text cannot be committed to it.
  TempFolder dir;
  const fs::path file = dir.path() / "prefs.sqlite";
  pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::signal(SIGXFSZ, SIG_IGN);  // a failed write, not a signal
    brim::log::setStderr(false);
    brim::log::Capture capture;
    Prefs p;
    if (!p.open(file)) ::_exit(10);
    p.setInt("Coins", 50);
    rlimit limit{256 * 1024, 256 * 1024};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(11);
    const std::string big(1 << 20, 's');
    p.setString("StarCountFB", big);
    if (p.isPersistent()) ::_exit(12);
    if (!capture.contains(brim::kPrefsMemoryFallback)) ::_exit(13);
    // Everything of the run is still readable, the failed write included, and writes go on.
    if (p.getInt("Coins") != 50) ::_exit(14);
    if (p.getString("StarCountFB") != big) ::_exit(15);
    p.setInt("HintCount", 3);
    if (p.getInt("HintCount") != 3) ::_exit(16);
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status)) << "child status " << status;
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the check that failed is numbered in the child";
  // The file still holds what was committed before the limit.
  Prefs p;
  ASSERT_TRUE(p.open(file));
  EXPECT_EQ(p.getInt("Coins"), 50);
  EXPECT_FALSE(p.hasKey("HintCount"));
}

TEST(PlatformPrefs, ClosedStoreReadsFallbacks) {
  Prefs p;
  EXPECT_FALSE(p.isOpen());
  p.setInt("Coins", 5);  // dropped
  EXPECT_EQ(p.getInt("Coins", 3), 3);
  EXPECT_EQ(p.getString("x", "y"), "y");
  EXPECT_FALSE(p.hasKey("Coins"));
  p.deleteAll();
}

TEST(PlatformPrefs, ProcessStoreLivesInTheDataFolder) {
  TempFolder one, two;
  brim::files::setDataFolder(one.path());
  brim::reopenPrefs();
  brim::prefs().setInt("HighestUnlockLevel", 4);
  EXPECT_EQ(brim::prefs().path(), one.path() / "prefs.sqlite");
  EXPECT_TRUE(fs::exists(one.path() / "prefs.sqlite"));
  EXPECT_EQ(brim::prefs().getInt("HighestUnlockLevel"), 4);

  brim::files::setDataFolder(two.path());
  brim::reopenPrefs();
  EXPECT_FALSE(brim::prefs().hasKey("HighestUnlockLevel"));

  brim::files::setDataFolder(one.path());
  brim::reopenPrefs();
  EXPECT_EQ(brim::prefs().getInt("HighestUnlockLevel"), 4);

  brim::reopenPrefs();
  brim::files::resetFolders();
}

// A throwaway headless run keeps its store in memory: it reads back what it wrote, starts empty,
// leaves no file behind, and the next reopen is back on the folder's file with its rows.
TEST(PlatformPrefs, ProcessStoreInMemoryTouchesNoFile) {
  TempFolder dir;
  brim::files::setDataFolder(dir.path());
  brim::reopenPrefs();
  brim::prefs().setInt("Coins", 70);

  brim::usePrefsInMemory();
  EXPECT_FALSE(brim::prefs().isPersistent());
  EXPECT_FALSE(brim::prefs().hasKey("Coins")) << "the memory store starts empty";
  brim::prefs().setInt("HighestUnlockLevel", 9);
  brim::prefs().setString("StarCountFB", "33");
  EXPECT_EQ(brim::prefs().getInt("HighestUnlockLevel"), 9);
  EXPECT_EQ(brim::prefs().getString("StarCountFB"), "33");

  brim::reopenPrefs();
  EXPECT_TRUE(brim::prefs().isPersistent());
  EXPECT_EQ(brim::prefs().getInt("Coins"), 70);
  EXPECT_FALSE(brim::prefs().hasKey("HighestUnlockLevel")) << "nothing of the memory run reached the file";

  brim::reopenPrefs();
  brim::files::resetFolders();
}

// The child of the crash test: writes keys as fast as it can and reports each write on the pipe
// once the write call has returned. Line form: "<kind> <key> <value>\n", kind 'i' or 's'.
[[noreturn]] void crashChild(const fs::path& file, int round, int out) {
  Prefs p;
  if (!p.open(file)) ::_exit(3);
  for (int i = 0;; ++i) {
    const std::string roundText = std::to_string(round);
    std::string key = "r" + roundText + "k" + std::to_string(i);
    std::string line;
    if (i % 3 == 2) {
      std::string value = "text " + std::to_string(round * 7 + i);
      p.setString(key, value);
      line = "s " + key + " " + value + "\n";
    } else {
      int value = round * 100000 + i;
      p.setInt(key, value);
      line = "i " + key + " " + std::to_string(value) + "\n";
    }
    // One key is overwritten on every step; its value only grows across rounds.
    int progress = round * 100000 + i;
    p.setInt("progress", progress);
    line += "p progress " + std::to_string(progress) + "\n";
    // Lines are far below PIPE_BUF, so each write lands whole or not at all.
    if (::write(out, line.data(), line.size()) != static_cast<ssize_t>(line.size())) ::_exit(4);
  }
}

struct Expected {
  char kind;
  std::string value;
};

void checkKeys(Prefs& p, const std::map<std::string, Expected>& keys) {
  for (const auto& [key, want] : keys) {
    SCOPED_TRACE(key);
    ASSERT_TRUE(p.hasKey(key));
    if (want.kind == 'i') {
      EXPECT_EQ(p.getInt(key, -1), std::stoi(want.value));
    } else {
      EXPECT_EQ(p.getString(key, "<absent>"), want.value);
    }
  }
}

// The seed of the crash test: $BRIMLET_CRASH_SEED when set (to replay a failure), else random.
unsigned crashSeed() {
  if (const char* text = std::getenv("BRIMLET_CRASH_SEED")) return static_cast<unsigned>(std::strtoul(text, nullptr, 10));
  return std::random_device{}();
}

// Each round kills the child after a random number of reported writes (none up to 60),
// so how many writes a round gets does not depend on the speed of the machine.
TEST(PlatformPrefsCrash, EveryReturnedWriteSurvivesSigkill) {
  const unsigned seed = crashSeed();
  SCOPED_TRACE("seed " + std::to_string(seed) + " (replay with BRIMLET_CRASH_SEED=" + std::to_string(seed) + ")");
  RecordProperty("seed", std::to_string(seed));
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> reportsBeforeKill(0, 60);
  std::uniform_int_distribution<int> delayUs(0, 300);

  TempFolder dir;
  const fs::path file = dir.path() / "prefs.sqlite";
  std::map<std::string, Expected> all;
  int lastProgress = -1;
  constexpr int kRounds = 60;

  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const int killAfter = reportsBeforeKill(rng);
    const int delay = delayUs(rng);
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::close(fds[0]);
      crashChild(file, round, fds[1]);
    }
    ::close(fds[1]);

    // Read reports until `killAfter` steps have returned (each step writes its two lines in one
    // write), wait a random moment, then kill: the child is somewhere in its next writes.
    std::string reported;
    char buf[65536];
    int steps = 0;
    while (steps < killAfter) {
      ssize_t n = ::read(fds[0], buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;  // the child ended by itself; the status check below says so
      reported.append(buf, static_cast<std::size_t>(n));
      steps = static_cast<int>(std::count(reported.begin(), reported.end(), '\n') / 2);  // two lines a step
    }
    if (delay > 0) std::this_thread::sleep_for(std::chrono::microseconds(delay));
    ASSERT_EQ(::kill(pid, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
        << "child ended by itself with status " << status;
    // What the child reported after the count was reached, up to the kill, counts too.
    for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) reported.append(buf, static_cast<std::size_t>(n));
    ::close(fds[0]);

    std::map<std::string, Expected> thisRound;
    std::istringstream lines(reported);
    for (std::string line; std::getline(lines, line);) {
      std::istringstream fields(line);
      char kind = 0;
      std::string key;
      fields >> kind >> key >> std::ws;
      std::string value;
      std::getline(fields, value);
      if (kind == 'p') {
        lastProgress = std::stoi(value);
      } else {
        thisRound[key] = {kind, value};
      }
    }
    EXPECT_GE(static_cast<int>(thisRound.size()), killAfter) << "fewer writes reported than were awaited";
    all.insert(thisRound.begin(), thisRound.end());

    // A second connection recovers the WAL and checks the whole file. (A child killed at once
    // may not have made the file yet.)
    if (fs::exists(file)) {
      ASSERT_EQ(rawQuery(file, "PRAGMA integrity_check"), "ok");
    } else {
      ASSERT_TRUE(thisRound.empty());
    }

    brim::log::Capture capture;
    Prefs p;
    ASSERT_TRUE(p.open(file));
    EXPECT_FALSE(capture.has(brim::kPrefsCorruptWarning));
    checkKeys(p, thisRound);
    if (lastProgress >= 0) {
      EXPECT_GE(p.getInt("progress", -1), lastProgress);
    }
    if (HasFailure()) return;
  }
  // Everything of every round is still there at the end.
  Prefs p;
  ASSERT_TRUE(p.open(file));
  checkKeys(p, all);
  p.close();
  EXPECT_EQ(rawQuery(file, "PRAGMA integrity_check"), "ok");
  RecordProperty("keys_checked", static_cast<int>(all.size()));
}

}  // namespace
