// brimlet: the game, and the level tools as sub-commands.
//
// With no sub-command the game starts: a 540x960 window where there is a display; with none, the
// first level is played headless by its hint, the outcome printed and a screenshot saved.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tools/commands.h"

namespace {

int printHelp(const std::vector<std::string>&) {
  std::puts("usage: brimlet [COMMAND [ARGS...]]\n\nWith no command the game starts.\n\nCommands:");
  for (const auto& c : brim::app::commands()) std::printf("  %-16s %s\n", c.name, c.summary);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) return brim::app::runGame({});
  const std::string cmd = args.front();
  std::vector<std::string> rest(args.begin() + 1, args.end());
  if (cmd == "help" || cmd == "--help" || cmd == "-h") return printHelp(rest);
  for (const auto& c : brim::app::commands())
    if (cmd == c.name) return c.run(rest);
  if (cmd.rfind("--", 0) == 0) return brim::app::runGame(args);
  std::fprintf(stderr, "brimlet: unknown command '%s' (try 'brimlet help')\n", cmd.c_str());
  return 2;
}
