// One argument parser for every sub-command of the brimlet binary, on CLI11.
//
// A sub-command is a `Command`: its name, a one-line summary, its usage lines and a `define` step
// that declares its options and positionals on a CLI11 app and returns the action to run once they
// are parsed. The same definition serves `brimlet NAME ...` (through `runBrimlet`) and in-process
// calls (tests) through `runCommand`.
//
// Every command behaves alike: `--help` prints its help to standard output and gives status 0; a
// usage error (an unknown flag or sub-command, a bad or out-of-range number, a missing or extra
// argument) prints one line saying what was wrong and the usage lines to standard error and gives
// status 2.
//
// CLI11 is a tools-only dependency: only tools/ and main include it, never the game's folders.
#pragma once

#include <CLI/CLI.hpp>

#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace brim::cli {

/// Exit status of a usage error.
inline constexpr int kUsageError = 2;

/// What a command runs after a successful parse; returns the exit status.
using Action = std::function<int()>;

/// One sub-command of the brimlet binary.
struct Command {
  std::string name;     ///< what follows `brimlet`
  std::string summary;  ///< one line for `brimlet help`
  std::string usage;    ///< usage lines ("usage: brimlet NAME ..."), shown with --help and errors
  /// Declares the options on `app` (already named and described) and returns the action to run.
  std::function<Action(CLI::App& app)> define;
};

/// Parses `args` (the words after the command's name) with `command`'s options and runs it.
int runCommand(const Command& command, const std::vector<std::string>& args);

/// Parses `args` on `app` (with its options declared), then calls `run` and returns its status;
/// --help and usage errors print and return 0 and 2 without calling it.
int parseAndRun(CLI::App& app, std::vector<std::string> args, const std::function<int()>& run);

/// Sets the usage lines that `app`'s help and usage errors print in place of CLI11's own.
void setUsage(CLI::App& app, const std::string& usage);

/// A whole decimal number option in [min, max] (no octal, hex or signs CLI11 would accept).
CLI::Option* addInt(CLI::App& app, const std::string& name, long long& out, long long min, long long max,
                    const std::string& description);
/// The same for an `int`.
CLI::Option* addInt(CLI::App& app, const std::string& name, int& out, int min, int max,
                    const std::string& description);
/// A finite decimal number option in (above, max]: greater than `above`, at most `max`.
CLI::Option* addFloat(CLI::App& app, const std::string& name, float& out, float above, float max,
                      const std::string& description);

/// Parses a whole decimal number (optional leading '-') in [min, max]; false when it is not one.
bool parseWhole(const std::string& text, long long& out, long long min = std::numeric_limits<long long>::min(),
                long long max = std::numeric_limits<long long>::max());

/// Parses a level range "N" or "A-B" within 1..count into [first, last]; false when it is not one.
bool parseLevelRange(const std::string& text, int count, int& first, int& last);

}  // namespace brim::cli
