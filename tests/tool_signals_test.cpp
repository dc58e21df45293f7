// The tools end cleanly: SIGINT and SIGTERM stop `play-level` and `verify-levels` (children
// included) with 130 and 143 and remove their temporary folders; the verifier fails a level that
// runs past its real-time limit and names the cause of a faulty record; `play-level 0` answers
// with the range of levels. The binary runs as the user runs it, with a temporary folder of the
// test's own (TMPDIR) so that what it leaves behind can be counted.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <chrono>
#include <functional>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "level_data/level_database.h"
#include "platform/files.h"
#include "temp_folder.h"
#include "tools/signals.h"
#include "tools/verify_levels.h"

extern char** environ;

using namespace brim;
namespace fs = std::filesystem;

namespace {

// The brimlet binary started with TMPDIR = `tmp`, standard output and error to `out`, and default
// signal handling (a shell's background job would ignore SIGINT).
pid_t startBrimlet(const std::vector<std::string>& args, const fs::path& tmp, const fs::path& out) {
  std::vector<std::string> env = {"TMPDIR=" + tmp.string(), "SDL_AUDIODRIVER=dummy"};
  for (char** e = environ; *e; ++e)
    if (std::string(*e).rfind("TMPDIR=", 0) != 0) env.emplace_back(*e);
  std::vector<char*> envp, argv;
  for (auto& s : env) envp.push_back(s.data());
  envp.push_back(nullptr);
  std::string binary = BRIMLET_BINARY;
  std::vector<std::string> words = args;
  argv.push_back(binary.data());
  for (auto& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t all;
  sigemptyset(&all);
  sigaddset(&all, SIGINT);
  sigaddset(&all, SIGTERM);
  posix_spawnattr_setsigdefault(&attr, &all);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);
  pid_t pid = -1;
  if (posix_spawn(&pid, binary.c_str(), &actions, &attr, argv.data(), envp.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  return pid;
}

int entries(const fs::path& folder) {
  int n = 0;
  std::error_code ec;
  for (auto it = fs::directory_iterator(folder, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) ++n;
  return n;
}

// Waits (bounded) until `done` holds; false when it never did.
bool waitFor(const std::function<bool()>& done, double seconds) {
  for (int i = 0; i < seconds * 100; ++i) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return done();
}

// The exit status of `pid` (waits at most `seconds`; -1 and a SIGKILL when it does not end).
int exitStatus(pid_t pid, double seconds) {
  int status = 0;
  if (!waitFor([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }, seconds)) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status) + 1000;  // 1000+: killed by it
}

}  // namespace

TEST(ToolSignals, StoppedToolsExitCleanlyAndLeaveNothing) {
  struct Case {
    std::vector<std::string> args;
    int signal;
    int status;
  };
  // A slow level, or the whole database with two children at a time.
  const Case cases[] = {
      {{"play-level", "50"}, SIGTERM, 143},
      {{"play-level", "50"}, SIGINT, 130},
      {{"verify-levels", "--jobs", "2"}, SIGTERM, 143},
      {{"verify-levels", "--jobs", "2"}, SIGINT, 130},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " with signal " + std::to_string(c.signal));
    test::TempFolder tmp("brim-signals");
    fs::path out = tmp.path() / "out.txt";
    fs::path own = tmp.path() / "tmp";
    fs::create_directories(own);
    pid_t pid = startBrimlet(c.args, own, out);
    ASSERT_GT(pid, 0);
    // Stopped while it plays: its private game folder (or a child's) exists.
    ASSERT_TRUE(waitFor([&] { return entries(own) > 0; }, 60)) << "the tool never made its folder";
    ::kill(pid, c.signal);
    EXPECT_EQ(exitStatus(pid, 30), c.status) << "1000+: the signal's default action ended it";
    // No child goes on playing: no folder is left, and none appears later.
    EXPECT_EQ(entries(own), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(entries(own), 0) << "a child outlived the tool";
  }
}

TEST(ToolSignals, RemoveTreeTakesNestedFoldersAndLeavesLinkedOnesAlone) {
  test::TempFolder dir("brim-signals");
  fs::path keep = dir.path() / "keep";
  fs::create_directories(keep);
  std::ofstream(keep / "precious") << "x";
  fs::path tree = dir.path() / "tree";
  fs::create_directories(tree / "a" / "b" / "c");
  std::ofstream(tree / "a" / "b" / "c" / "file") << "x";
  std::ofstream(tree / "top") << "x";
  fs::create_directory_symlink(keep, tree / "a" / "link");
  EXPECT_TRUE(tool_signals::removeTree(tree.c_str()));
  EXPECT_FALSE(fs::exists(tree));
  EXPECT_TRUE(fs::exists(keep / "precious")) << "a link is removed, never followed";
}

TEST(VerifyLevels, LevelPastItsTimeLimitFailsInsteadOfWaiting) {
  auto shipped = files::loadTextResource(kLevelDatabaseResource);
  ASSERT_TRUE(shipped);
  auto db = parseLevelDatabase(*shipped);
  ASSERT_TRUE(db);
  db->levelInfo.resize(2);
  VerifyDef def;
  def.jobs = 2;
  def.levelSeconds = 0.05f;  // far less than a level takes
  auto rows = verifyLevels(writeLevelDatabase(*db), def, {1, 2});
  ASSERT_EQ(rows.size(), 2u);
  for (const VerifyRow& r : rows) {
    EXPECT_FALSE(r.passed);
    EXPECT_EQ(r.reason, "the level ran past the real-time limit of 0.05 s");
  }
}

TEST(VerifyLevels, FaultyRecordsNameTheirCause) {
  auto shipped = files::loadTextResource(kLevelDatabaseResource);
  ASSERT_TRUE(shipped);
  auto db = parseLevelDatabase(*shipped);
  ASSERT_TRUE(db);
  db->levelInfo.resize(2);
  db->levelInfo[0].levelHint.clear();
  db->levelInfo[1].allObjects.push_back({17, {0, 0}, 0, {1, 1}});
  std::string text = writeLevelDatabase(*db);
  VerifyRow empty = verifyLevel(text, 1);
  EXPECT_FALSE(empty.passed);
  EXPECT_NE(empty.reason.find("the hint line is empty"), std::string::npos) << empty.reason;
  EXPECT_EQ(empty.reason.find("the hint did not win"), std::string::npos) << empty.reason;
  VerifyRow unknown = verifyLevel(text, 2);
  EXPECT_FALSE(unknown.passed);
  std::string kind = "object " + std::to_string(db->levelInfo[1].allObjects.size()) + " has kind 17, outside 0 to 13";
  EXPECT_NE(unknown.reason.find(kind), std::string::npos) << unknown.reason;
}

TEST(PlayLevelRange, LevelOutsideTheDatabaseSaysTheRange) {
  test::TempFolder tmp("brim-signals");
  fs::path out = tmp.path() / "out.txt";
  auto shipped = parseLevelDatabase(files::loadTextResource(kLevelDatabaseResource).value_or(""));
  ASSERT_TRUE(shipped);
  const std::string count = std::to_string(shipped->levelInfo.size());
  for (const std::string& level : {std::string("0"), std::to_string(shipped->levelInfo.size() + 1)}) {
    SCOPED_TRACE(level);
    pid_t pid = startBrimlet({"play-level", level}, tmp.path(), out);
    ASSERT_GT(pid, 0);
    EXPECT_EQ(exitStatus(pid, 60), 2);
    std::string text = files::readText(out).value_or("");
    EXPECT_NE(text.find("there is no level " + level + " (the levels are 1 to " + count + ")"), std::string::npos)
        << text;
  }
}

// A named pipe given as --db or --stroke is a usage error at once, not a wait for a writer.
TEST(PlayLevelRange, NamedPipeArgumentsAreRefused) {
  test::TempFolder tmp("brim-signals");
  fs::path out = tmp.path() / "out.txt";
  fs::path pipe = tmp.path() / "pipe";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  for (const char* flag : {"--db", "--stroke"}) {
    SCOPED_TRACE(flag);
    pid_t pid = startBrimlet({"play-level", "1", flag, pipe.string()}, tmp.path(), out);
    ASSERT_GT(pid, 0);
    EXPECT_EQ(exitStatus(pid, 30), 2) << "-1: it waited on the pipe";
    std::string text = files::readText(out).value_or("");
    EXPECT_NE(text.find(pipe.string() + ": it is not a regular file"), std::string::npos) << text;
  }
}
