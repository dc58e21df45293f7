// The level tools, run as `brimlet levels <command> ...`:
//
//   check FILE...   parses each database and prints its level count, or the parse error with its
//                   position; reports, per level, object kinds outside 0 to 13 and empty hint
//                   lines. Exit status 1 when any file has an error.
//   fmt FILE        prints the database in the compact canonical form (the game's writer).
//   info FILE N     prints level N's record in readable form.
//
// FILE "-" reads standard input. Results go to standard output, errors to standard error; exit
// status 2 for a usage error.
#pragma once

#include <string>
#include <vector>

namespace brim::cli {
struct Command;
}

namespace brim {

/// The `brimlet levels` sub-command.
cli::Command levelsCommand();

/// Runs one level tool; `args` are the words that follow `brimlet levels`. Returns the exit status.
int runLevelsCommand(const std::vector<std::string>& args);

}  // namespace brim
