#include "level_tools.h"

#include <charconv>
#include <cstdio>
#include <iostream>
#include <iterator>
#include <optional>
#include <sstream>

#include "level_data/level_database.h"
#include "platform/files.h"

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
    std::string text((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
    if (std::cin.bad()) {
      std::cerr << "-: cannot read standard input\n";
      return std::nullopt;
    }
    return text;
  }
  auto text = files::readText(file);
  if (!text) std::cerr << file << ": cannot read the file\n";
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
    if (count == 0) {
      std::cerr << file << ": the database holds no levels; the game refuses it\n";
      status = 1;
    }
    for (const LevelProblem& p : findLevelProblems(*db)) {
      std::cerr << file << ": level " << p.level << ": " << p.message << "\n";
      status = 1;
    }
  }
  return status;
}

int fmt(const std::string& file) {
  auto db = readDatabase(file);
  if (!db) return 1;
  std::cout << writeLevelDatabase(*db) << "\n";
  return 0;
}

int info(const std::string& file, const std::string& levelText) {
  int n = 0;
  auto [end, ec] = std::from_chars(levelText.data(), levelText.data() + levelText.size(), n);
  if (ec != std::errc() || end != levelText.data() + levelText.size()) {
    std::cerr << "levels info: the level number must be a whole number, not \"" << levelText << "\"\n";
    return 2;
  }
  auto db = readDatabase(file);
  if (!db) return 1;
  const LevelData* level = findLevel(*db, n);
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

int runLevelsCommand(const std::vector<std::string>& args) {
  if (args.empty()) {
    std::cerr << kUsage;
    return 2;
  }
  const std::string& cmd = args[0];
  if (cmd == "check" && args.size() >= 2) return check({args.begin() + 1, args.end()});
  if (cmd == "fmt" && args.size() == 2) return fmt(args[1]);
  if (cmd == "info" && args.size() == 3) return info(args[1], args[2]);
  if (cmd == "help" || cmd == "--help" || cmd == "-h") {
    std::cout << kUsage;
    return 0;
  }
  std::cerr << "levels: unknown command or wrong arguments: " << cmd << "\n" << kUsage;
  return 2;
}

}  // namespace brim
