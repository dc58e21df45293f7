// The brimlet binary's command line, run as a child process: every sub-command takes --help, and
// usage errors (unknown flags and commands, bad numbers, missing arguments) stop with a usage line
// and status 2 before anything runs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run_binary.h"
#include "temp_folder.h"
#include "tools/commands.h"

using namespace brim;

namespace {

class Cli : public testing::Test {
 protected:
  test::BinaryRun run(const std::vector<std::string>& args) { return test::runBinary(args, temp_.path()); }
  test::TempFolder temp_{"brim-cli"};
};

// A headless play needs no sound, fonts, image files or HTTP: their libraries (and the dozens they
// pull in) are loaded only at their first use, so the play's process never maps them.
TEST_F(Cli, AHeadlessPlayLoadsNoSoundFontImageOrHttpLibrary) {
  test::BinaryRun play = test::runBinary({"play-level", "1", "--stroke", "hint"}, temp_.path(), {"LD_DEBUG=files"});
  EXPECT_EQ(play.status, 0) << play.err.substr(0, 2000);
  EXPECT_NE(play.out.find("\"outcome\":\"won\""), std::string::npos) << play.out;
  EXPECT_NE(play.err.find("libSDL2-2.0"), std::string::npos) << "the loader's trace is missing";
  for (const char* lib : {"libcurl", "libSDL2_mixer", "libSDL2_ttf", "libSDL2_image"})
    EXPECT_EQ(play.err.find(lib), std::string::npos) << lib << " was loaded";
}

TEST_F(Cli, EveryCommandHasHelpAndTheListNamesThemAll) {
  test::BinaryRun list = run({"help"});
  EXPECT_EQ(list.status, 0) << list.err;
  EXPECT_EQ(run({"--help"}).out, list.out);
  ASSERT_FALSE(commands().empty());
  for (const cli::Command& c : commands()) {
    SCOPED_TRACE(c.name);
    EXPECT_NE(list.out.find("  " + c.name + " "), std::string::npos) << list.out;
    test::BinaryRun help = run({c.name, "--help"});
    EXPECT_EQ(help.status, 0) << help.err;
    EXPECT_NE(help.out.find("usage: brimlet " + c.name), std::string::npos) << help.out;
    EXPECT_EQ(help.err, "");
    EXPECT_EQ(run({"help", c.name}).out, help.out);
  }
  test::BinaryRun nested = run({"levels", "info", "--help"});
  EXPECT_EQ(nested.status, 0);
  EXPECT_NE(nested.out.find("usage: brimlet levels info"), std::string::npos) << nested.out;
  EXPECT_EQ(run({"help", "frobnicate"}).status, 2);
}

TEST_F(Cli, UsageErrorsGiveStatusTwoAndTheUsageLine) {
  struct Case {
    std::vector<std::string> args;
    std::string usage;  // the usage line that must follow the message
  };
  const std::vector<Case> cases = {
      {{"--bogus"}, "usage: brimlet [--headless]"},
      {{"frobnicate"}, "usage: brimlet [--headless]"},
      {{"--screenshot"}, "usage: brimlet [--headless]"},
      {{"play-level"}, "usage: brimlet play-level"},
      {{"play-level", "one"}, "usage: brimlet play-level"},
      {{"play-level", "010x"}, "usage: brimlet play-level"},
      {{"play-level", "1", "--seed", "1e3"}, "usage: brimlet play-level"},
      {{"play-level", "1", "--seed", "0x10"}, "usage: brimlet play-level"},
      {{"play-level", "1", "--bogus"}, "usage: brimlet play-level"},
      {{"play-level", "1", "2"}, "usage: brimlet play-level"},
      {{"verify-levels", "--jobs", "0"}, "usage: brimlet verify-levels"},
      {{"verify-levels", "--jobs"}, "usage: brimlet verify-levels"},
      {{"export-levels", "--last", "zero"}, "usage: brimlet export-levels"},
      {{"export-levels", "--check", "extra"}, "usage: brimlet export-levels"},
      {{"render-levels"}, "usage: brimlet render-levels"},
      {{"render-levels", "--out", "a.png", "--every", "nan"}, "usage: brimlet render-levels"},
      {{"render-levels", "--out", "a.png", "--levels", "5-2"}, "usage: brimlet render-levels"},
      {{"screenshot", "MainMenu"}, "usage: brimlet screenshot"},
      {{"screenshot", "MainMenu", "a.png", "--stars", "12a"}, "usage: brimlet screenshot"},
      {{"levels"}, "usage: brimlet levels"},
      {{"levels", "frobnicate"}, "usage: brimlet levels"},
      {{"levels", "info", "db.json", "1x"}, "usage: brimlet levels"},
      {{"levels", "check"}, "usage: brimlet levels"},
  };
  for (const Case& c : cases) {
    std::string line;
    for (const auto& a : c.args) line += a + " ";
    SCOPED_TRACE(line);
    test::BinaryRun r = run(c.args);
    EXPECT_EQ(r.status, 2) << r.out << r.err;
    EXPECT_NE(r.err.find(c.usage), std::string::npos) << r.err;
    // One line saying what was wrong comes first, and nothing ran.
    EXPECT_EQ(r.err.find("brimlet"), 0u) << r.err;
    EXPECT_EQ(r.out, "");
  }
}

TEST_F(Cli, ALevelRangeOutsideTheDatabaseIsAUsageError) {
  // The range is checked once the database is read, against its number of levels.
  for (const char* command : {"verify-levels", "solve-levels"})
    for (const char* range : {"5-2", "0", "1-x", "7-1000", "-3"}) {
      SCOPED_TRACE(std::string(command) + " --levels " + range);
      test::BinaryRun r = run({command, "--levels", range});
      EXPECT_EQ(r.status, 2) << r.out << r.err;
      EXPECT_NE(r.err.find("--levels must be N or A-B within 1-"), std::string::npos) << r.err;
      EXPECT_NE(r.err.find(std::string("usage: brimlet ") + command), std::string::npos) << r.err;
      EXPECT_EQ(r.out, "");
    }
}

TEST_F(Cli, TheGameAndItsFlagsStillRunWithNoCommand) {
  // No display here (or --headless): level 1 is played by its hint and its last frame saved.
  test::BinaryRun r = run({"--headless", "--screenshot", "end.png"});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("Outcome: won"), std::string::npos) << r.out;
  EXPECT_TRUE(std::filesystem::exists(temp_.path() / "end.png"));
}

}  // namespace
