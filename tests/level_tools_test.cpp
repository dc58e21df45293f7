// The level tools (`brimlet levels check|fmt|info`), run in-process with captured output.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "level_data/level_database.h"
#include "tools/level_tools.h"
#include "platform/files.h"
#include "fuzz/corpus.h"
#include "temp_folder.h"

using namespace brim;
namespace fs = std::filesystem;

namespace {

// What one command leaves behind. In these tests status 0 means success, 1 means the input was
// read but refused or could not be used, and 2 means the command line itself was wrong.
struct Result {
  int status;
  std::string out, err;
};

// Runs a levels command with standard input, output and error redirected to strings.
Result run(const std::vector<std::string>& args, const std::string& input = {}) {
  std::istringstream in(input);
  std::ostringstream out, err;
  // rdbuf swaps in the string's buffer and returns the old one, which has to be kept: the tools
  // use the global streams, so this is the only way back to the real ones.
  auto* oldIn = std::cin.rdbuf(in.rdbuf());
  auto* oldOut = std::cout.rdbuf(out.rdbuf());
  auto* oldErr = std::cerr.rdbuf(err.rdbuf());
  std::cin.clear();
  int status = runLevelsCommand(args);
  // The old buffers go back before in, out and err are destroyed; otherwise the global streams
  // would point at dead buffers for the rest of the process.
  std::cin.rdbuf(oldIn);
  std::cout.rdbuf(oldOut);
  std::cerr.rdbuf(oldErr);
  std::cin.clear();
  return {status, out.str(), err.str()};
}

class LevelTools : public testing::Test {
 protected:
  // Writes text byte for byte and returns its path. The unnamed stream is destroyed at the end of
  // its statement, so the file is flushed and closed before a command opens it.
  std::string file(const std::string& name, const std::string& text) {
    fs::path p = dir_ / name;
    std::ofstream(p, std::ios::binary) << text;
    return p.string();
  }
  // Declared before dir_, which is initialised from it: members are built in declaration order.
  test::TempFolder temp_{"brim-levels"};
  const fs::path dir_ = temp_.path();
};

// The first level sets every field; the second leaves out the tap and the objects, so the tests
// also see what absent fields become.
const char* kPretty = R"({
  "levelInfo": [
    { "tap": { "pos": { "x": 1.5, "y": 3 }, "dir": 2 },
      "glassPos": { "x": -1, "y": -3.5 },
      "allObjects": [ { "objType": 10, "pos": { "x": 0, "y": 0.5 }, "rot": 45, "scale": { "x": 2, "y": 0.5 } } ],
      "levelHint": [ { "x": 1, "y": 2 }, { "x": -0.25, "y": 0 } ] },
    { "glassPos": { "x": 0, "y": -3 }, "levelHint": [ { "x": 0, "y": 0 } ] }
  ]
}
)";

// Counts go to standard output and problems to standard error, so a database with faults still
// gets its count line.
TEST_F(LevelTools, CheckReportsCountsAndProblems) {
  Result ok = run({"check", file("ok.json", kPretty)});
  EXPECT_EQ(ok.status, 0) << ok.err;
  EXPECT_NE(ok.out.find(": 2 levels"), std::string::npos) << ok.out;
  EXPECT_EQ(ok.err, "");

  // Kinds 14, 13 and -1 sit just above, on and below the range 0 to 13. Messages number objects
  // from 1, so they are objects 1, 2 and 3. Level 1 has a hint point, which leaves the empty hint
  // to level 2 alone.
  std::string bad = file("bad.json",
                         R"({"levelInfo":[{"allObjects":[{"objType":14},{"objType":13},{"objType":-1}],)"
                         R"("levelHint":[{"x":0,"y":0}]},{"levelHint":[]}]})");
  Result problems = run({"check", bad});
  EXPECT_EQ(problems.status, 1);
  EXPECT_NE(problems.out.find(": 2 levels"), std::string::npos);
  EXPECT_NE(problems.err.find("level 1: object 1 has kind 14, outside 0 to 13"), std::string::npos)
      << problems.err;
  EXPECT_NE(problems.err.find("level 1: object 3 has kind -1"), std::string::npos);
  EXPECT_EQ(problems.err.find("object 2"), std::string::npos) << "kind 13 is valid";
  EXPECT_NE(problems.err.find("level 2: the hint line is empty"), std::string::npos);

  Result syntax = run({"check", file("cut.json", "{\n  \"levelInfo\": [\n    {\"tap\": ")});
  EXPECT_EQ(syntax.status, 1);
  EXPECT_NE(syntax.err.find("line 3, column"), std::string::npos) << syntax.err;

  // A value of the wrong type is named by its JSON path, which counts from 0, unlike the "level 1"
  // of the other messages.
  Result type = run({"check", file("type.json", R"({"levelInfo":[{"glassPos":{"x":"1"}}]})")});
  EXPECT_EQ(type.status, 1);
  EXPECT_NE(type.err.find("levelInfo[0].glassPos.x"), std::string::npos) << type.err;

  // An empty list parses and is counted, yet it is not a passing database.
  Result empty = run({"check", file("empty.json", R"({"levelInfo":[]})")});
  EXPECT_EQ(empty.status, 1);
  EXPECT_NE(empty.out.find(": 0 levels"), std::string::npos);

  Result missing = run({"check", (dir_ / "absent.json").string()});
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("cannot read"), std::string::npos);
}

// The databases that crashed the game parse well; check names the value, its field and range.
TEST_F(LevelTools, CheckNamesValuesOutsideTheRanges) {
  struct Case {
    const char* file;
    const char* finding;
  };
  // The last case expects scale.y, while parseUsableLevelDatabase names scale.x for the same file,
  // so check has to report more than that first finding.
  const Case cases[] = {
      {"tap-x-3.4e38.json", "level 1: tap.pos.x is 3.4e+38, outside -100 to 100; the game refuses the database"},
      {"triangle-scale-1e30.json", "level 1: allObjects[0].scale.x is 1e+30, outside -20 to 20"},
      {"line-rotator-scale-1e10.json", "level 1: allObjects[0].scale.y is 1e+10, outside -20 to 20"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    Result r = run({"check", (test::corpusFolder("level_database") / c.file).string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find(": 1 level"), std::string::npos);
    EXPECT_NE(r.err.find(c.finding), std::string::npos) << r.err;
  }
  // A named pipe is refused at once instead of waiting for a writer.
  fs::path pipe = dir_ / "pipe.json";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  Result p = run({"check", pipe.string()});
  EXPECT_EQ(p.status, 1);
  EXPECT_NE(p.err.find("cannot read the file: it is not a regular file"), std::string::npos) << p.err;
}

TEST_F(LevelTools, CheckTakesSeveralFilesAndStandardInput) {
  Result r = run({"check", file("a.json", kPretty), "-"}, R"({"levelInfo":[{"levelHint":[{"x":0,"y":0}]}]})");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("a.json: 2 levels"), std::string::npos);
  // The line break in the pattern pins the singular: "1 levels" would not match.
  EXPECT_NE(r.out.find("-: 1 level\n"), std::string::npos) << r.out;
  // The bad input comes first, so a good file after it must neither be skipped nor reset the
  // status to 0.
  Result oneBad = run({"check", "-", file("b.json", kPretty)}, "garbage");
  EXPECT_EQ(oneBad.status, 1);
  EXPECT_NE(oneBad.out.find("b.json: 2 levels"), std::string::npos) << "later files are still checked";
}

TEST_F(LevelTools, FmtPrintsTheCanonicalForm) {
  Result r = run({"fmt", file("p.json", kPretty)});
  ASSERT_EQ(r.status, 0) << r.err;
  auto db = parseLevelDatabase(kPretty);
  ASSERT_TRUE(db);
  EXPECT_EQ(r.out, writeLevelDatabase(*db) + "\n");
  Result again = run({"fmt", "-"}, r.out);
  EXPECT_EQ(again.out, r.out) << "fmt of canonical text changes nothing";
  // A text that does not parse prints nothing, so redirected output never holds half a database.
  Result bad = run({"fmt", "-"}, "{\"levelInfo\":[");
  EXPECT_EQ(bad.status, 1);
  EXPECT_EQ(bad.out, "");
}

TEST_F(LevelTools, InfoPrintsOneLevel) {
  std::string f = file("p.json", kPretty);
  Result r = run({"info", f, "1"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "level 1 of 2\n"
            "tap: pos (1.5, 3), dir 2 (Left)\n"
            "glass: pos (-1, -3.5)\n"
            "objects: 1\n"
            "  1. rotator (10): pos (0, 0.5), rot 45, scale (2, 0.5)\n"
            "hint: 2 points\n"
            "  1. (1, 2)\n"
            "  2. (-0.25, 0)\n");
  Result second = run({"info", "-", "2"}, kPretty);
  EXPECT_EQ(second.status, 0);
  EXPECT_NE(second.out.find("tap: pos (0, 0), dir 0 (Right)"), std::string::npos) << second.out;
  EXPECT_NE(second.out.find("objects: 0\n"), std::string::npos);
  // Levels count from 1 and the file has two, so these are well-formed numbers with no level
  // behind them: status 1, not a usage error.
  for (const char* n : {"0", "3", "-1"}) {
    Result out = run({"info", f, n});
    EXPECT_EQ(out.status, 1) << n;
    EXPECT_NE(out.err.find("no level"), std::string::npos);
  }
  EXPECT_EQ(run({"info", f, "two"}).status, 2);
  // The whole argument must be a number; reading only the leading digits would take this as level
  // 1.
  EXPECT_EQ(run({"info", f, "1x"}).status, 2);
}

TEST_F(LevelTools, UsageErrors) {
  EXPECT_EQ(run({}).status, 2);
  EXPECT_EQ(run({"check"}).status, 2);
  EXPECT_EQ(run({"fmt"}).status, 2);
  EXPECT_EQ(run({"info", "x.json"}).status, 2);
  Result r = run({"frobnicate", "x"});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("usage: brimlet levels"), std::string::npos);
}

// The same tools through the game binary, as `brimlet levels ...` (argv only, no shell).
TEST_F(LevelTools, GameBinaryRunsThem) {
  // Returns the child's exit code, or -1 when it cannot start or ends by a signal, which matches
  // no expected status. args is taken by value because argv needs writable strings, and its
  // pointers stay valid until the call returns.
  auto spawn = [&](std::vector<std::string> args, const std::string& outFile) {
    std::vector<char*> argv;
    std::string binary = BRIMLET_BINARY;
    argv.push_back(binary.data());
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Truncating lets each run replace the last one's output in the same file.
    posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    int rc = posix_spawn(&pid, binary.c_str(), &actions, nullptr, argv.data(), ::environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return -1;
    int status = 0;
    // Waiting also makes the output complete before the caller reads it.
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  };
  std::string out = (dir_ / "out.txt").string();
  std::string builtIn = std::string(BRIMLET_ASSET_DIR) + "/Resources/AllLevel_Databse.json";
  auto shipped = parseLevelDatabase(files::readText(builtIn).value_or(""));
  ASSERT_TRUE(shipped.has_value());
  // Taken from the shipped file, so adding levels does not break this test.
  const std::string count = std::to_string(shipped->levelInfo.size());
  EXPECT_EQ(spawn({"levels", "check", builtIn}, out), 0);
  EXPECT_NE(files::readText(out).value_or("").find(": " + count + " levels"), std::string::npos);
  EXPECT_EQ(spawn({"levels", "check", file("bad.json", "{\"levelInfo\":[{}]}")}, out), 1);
  EXPECT_EQ(spawn({"levels", "fmt", builtIn}, out), 0);
  // The canonical form, one line; the shipped file holds the same text (with or without a final
  // line break).
  auto oneLine = [](std::string t) {
    while (!t.empty() && t.back() == '\n') t.pop_back();
    return t;
  };
  // The fallbacks differ on purpose: if both reads failed, "" and "-" would still compare unequal.
  EXPECT_EQ(oneLine(files::readText(out).value_or("")), oneLine(files::readText(builtIn).value_or("-")));
  EXPECT_EQ(spawn({"levels", "info", builtIn, "2"}, out), 0);
  // rfind from position 0 can match only at the start, so this checks the first line.
  EXPECT_EQ(files::readText(out).value_or("").rfind("level 2 of " + count + "\n", 0), 0u);
}

}  // namespace
