/*
 * Checks, reprints or describes level databases from the command line. The subcommands share one
 * path: the input is read under a size limit, then parsed, and either step reports its own failure
 * and hands back an empty optional, so callers only have to choose an exit status. Results go to
 * standard output and problems to standard error, which keeps the output fit for piping.
 */
#include "tools/level_tools.h"

#include <cstdio>
#include <iostream>
#include <iterator>
#include <optional>
#include <sstream>

#include "level_data/level_database.h"
#include "platform/files.h"
#include "tools/cli.h"

namespace brim {
namespace {

constexpr const char* kUsage =
    "usage: brimlet levels check FILE...\n"
    "       brimlet levels fmt FILE\n"
    "       brimlet levels info FILE N\n"
    "FILE - reads standard input.\n";

// The whole text of FILE, or of standard input for "-". Reports its own error.
std::optional<std::string> readInput(const std::string& file) {
  if (file == "-") {
    // Read no more than a database may hold: an endless stream would fill memory.
    std::string text;
    // The size is tested after each block, so the text can pass the limit by at most one buffer
    // before reading stops; input of exactly the limit is accepted.
    char buf[65536];
    // The last read usually comes up short and fails, yet its bytes still count. With 70000 bytes,
    // the first read takes 65536, the second fails but leaves 4464 to append, and the third gets 0
    // and ends the loop.
    while (std::cin.read(buf, sizeof buf) || std::cin.gcount() > 0) {
      text.append(buf, static_cast<std::size_t>(std::cin.gcount()));
      if (text.size() > kMaxDatabaseBytes) {
        std::cerr << "-: standard input holds more than " << kMaxDatabaseBytes << " bytes\n";
        return std::nullopt;
      }
    }
    // The loop ends the same way at the end of input and on a stream error; this test tells them
    // apart, so a broken read is not passed on as a complete text.
    if (std::cin.bad()) {
      std::cerr << "-: cannot read standard input\n";
      return std::nullopt;
    }
    return text;
  }
  files::ReadError error;
  auto text = files::readText(file, kMaxDatabaseBytes, &error);
  if (!text) std::cerr << file << ": cannot read the file: " << error.why << "\n";
  return text;
}

// Parses FILE as a database; reports the parse error with its position.
std::optional<AllLevelData> readDatabase(const std::string& file) {
  auto text = readInput(file);
  if (!text) return std::nullopt;
  JsonError error;
  auto db = parseLevelDatabase(*text, &error);
  if (!db) std::cerr << file << ": not a level database: " << error.message << "\n";
  return db;
}

std::string point(const Vector2D& v) {
  const std::string x = formatFloat(v.x);
  return "(" + x + ", " + formatFloat(v.y) + ")";
}

// A bad file does not stop the run: the remaining files are still checked, and the status stays 1
// once any of them has set it.
int check(const std::vector<std::string>& filesToCheck) {
  int status = 0;
  for (const std::string& file : filesToCheck) {
    auto db = readDatabase(file);
    if (!db) {
      status = 1;
      continue;
    }
    std::size_t count = db->levelInfo.size();
    std::cout << file << ": " << count << (count == 1 ? " level" : " levels") << "\n";
    // An empty database parses without error, so it needs its own test to count as a failure.
    if (count == 0) {
      std::cerr << file << ": the database holds no levels; the game refuses it\n";
      status = 1;
    }
    for (const LevelProblem& p : findLevelProblems(*db)) {
      std::cerr << file << ": level " << p.level << ": " << p.message << "\n";
      status = 1;
    }
    // Values outside the level ranges: the game refuses such a database as a whole. A hostile
    // file can hold millions; the first hundred say enough.
    constexpr std::size_t kShown = 100;
    // Asks for one more than will be shown, which reveals whether others follow without collecting
    // them all. With 250 values outside the ranges, 101 come back, 100 are printed and the closing
    // line is added.
    auto outside = checkDatabaseRanges(*db, kShown + 1);
    for (std::size_t i = 0; i < outside.size() && i < kShown; ++i) {
      std::cerr << file << ": " << outside[i].message << "; the game refuses the database\n";
      status = 1;
    }
    if (outside.size() > kShown) std::cerr << file << ": more values outside the ranges follow\n";
  }
  return status;
}

int fmt(const std::string& file) {
  auto db = readDatabase(file);
  if (!db) return 1;
  // Reached only after the whole input has parsed, so a bad file prints nothing to standard
  // output.
  std::cout << writeLevelDatabase(*db) << "\n";
  return 0;
}

int info(const std::string& file, int n) {
  auto db = readDatabase(file);
  if (!db) return 1;
  const LevelData* level = findLevel(*db, n);
  // The command line accepts every int as N, so zero and negative numbers are turned down here,
  // with status 1, and not as usage errors.
  if (!level) {
    std::cerr << file << ": no level " << n << " (the database holds " << db->levelInfo.size()
              << ")\n";
    return 1;
  }
  std::ostringstream out;
  out << "level " << n << " of " << db->levelInfo.size() << "\n";
  out << "tap: pos " << point(level->tap.pos) << ", dir " << level->tap.dir << " ("
      << directionName(level->tap.dir) << ")\n";
  out << "glass: pos " << point(level->glassPos) << "\n";
  out << "objects: " << level->allObjects.size() << "\n";
  for (std::size_t i = 0; i < level->allObjects.size(); ++i) {
    const BaseObject& o = level->allObjects[i];
    out << "  " << (i + 1) << ". " << typeOfObjName(o.objType) << " (" << o.objType << "): pos "
        << point(o.pos) << ", rot " << formatFloat(o.rot) << ", scale " << point(o.scale) << "\n";
  }
  out << "hint: " << level->levelHint.size() << (level->levelHint.size() == 1 ? " point" : " points")
      << "\n";
  for (std::size_t i = 0; i < level->levelHint.size(); ++i)
    out << "  " << (i + 1) << ". " << point(level->levelHint[i]) << "\n";
  std::cout << out.str();
  return 0;
}

}  // namespace

cli::Command levelsCommand() {
  return {"levels", "check | fmt | info: inspect a level database file", kUsage, [](CLI::App& app) -> cli::Action {
    struct Options {
      std::vector<std::string> files;
      std::string file;
      int level = 0;
    };
    // The parser writes into these options after this lambda has returned and the action reads
    // them later, so both share ownership.
    auto o = std::make_shared<Options>();
    // Exactly one subcommand must be given. That is also why fmt and info can store their argument
    // in the same field without a clash.
    app.require_subcommand(1, 1);
    CLI::App* checkApp = app.add_subcommand("check", "parses each database and reports its problems");
    checkApp->add_option("file", o->files, "database files (- reads standard input)")->required();
    CLI::App* fmtApp = app.add_subcommand("fmt", "prints the database in the compact canonical form");
    fmtApp->add_option("file", o->file, "a database file (- reads standard input)")->required();
    CLI::App* infoApp = app.add_subcommand("info", "prints one level's record in readable form");
    infoApp->add_option("file", o->file, "a database file (- reads standard input)")->required();
    cli::addInt(*infoApp, "level", o->level, std::numeric_limits<int>::min(), std::numeric_limits<int>::max(),
                "the level number")
        ->required();
    CLI::App* helpApp = app.add_subcommand("help", "prints this help");
    cli::setUsage(*checkApp, "usage: brimlet levels check FILE...\nFILE - reads standard input.\n");
    cli::setUsage(*fmtApp, "usage: brimlet levels fmt FILE\nFILE - reads standard input.\n");
    cli::setUsage(*infoApp, "usage: brimlet levels info FILE N\nFILE - reads standard input.\n");
    cli::setUsage(*helpApp, kUsage);
    // Copies the shared options and the plain subcommand pointers. The subcommands belong to app,
    // so the action has to run while app still exists.
    return [=] {
      if (checkApp->parsed()) return check(o->files);
      if (fmtApp->parsed()) return fmt(o->file);
      if (infoApp->parsed()) return info(o->file, o->level);
      // Only help is left at this point, because the parser insists on one of the four
      // subcommands.
      std::cout << kUsage;
      return 0;
    };
  }};
}

// Goes through the same command definition, so arguments passed in directly follow the same
// parsing rules.
int runLevelsCommand(const std::vector<std::string>& args) { return cli::runCommand(levelsCommand(), args); }

}  // namespace brim
