/*
 * Lists the commands of the binary and dispatches to one of them, or to the game. runBrimlet turns
 * each entry of commands() into a sub-command of one root app and keeps the action its define
 * returns; after the parse, the sub-command that was named picks the action. help is handled apart
 * and checked first, since it has no entry in the list.
 */
#include "tools/commands.h"

#include <iostream>
#include <memory>

#include "tools/export_levels.h"
#include "tools/gif_frames.h"
#include "tools/level_tools.h"
#include "tools/play_level.h"
#include "tools/render_levels.h"
#include "tools/screenshot.h"
#include "tools/signals.h"
#include "tools/soak.h"
#include "tools/solve_levels.h"
#include "tools/verify_levels.h"

namespace brim {
namespace {

constexpr const char* kUsage =
    "usage: brimlet [--headless] [--screenshot FILE]\n"
    "       brimlet COMMAND [ARGS...]\n"
    "       brimlet help [COMMAND]\n";

}  // namespace

const std::vector<cli::Command>& commands() {
  static const std::vector<cli::Command> list = {
      levelsCommand(),       playLevelCommand(),    verifyLevelsCommand(), exportLevelsCommand(),
      renderLevelsCommand(), screenshotCommand(),         gifFramesCommand(),
      solveLevelsCommand(),  soakCommand(),
  };
  return list;
}

int runBrimlet(const std::vector<std::string>& args) {
  CLI::App root("Brimlet: draw lines with limited ink; the water must run into the glass.\n"
                "With no command the game starts.",
                "brimlet");
  cli::setUsage(root, kUsage);
  root.require_subcommand(0, 1);
  auto game = std::make_shared<app::GameOptions>();
  root.add_flag("--headless", game->headless, "plays level 1 headless by its hint, even with a display");
  root.add_option("--screenshot", game->screenshot, "where the headless run saves its last frame")->type_name("FILE");

  std::vector<std::pair<CLI::App*, cli::Action>> actions;
  for (const cli::Command& c : commands()) {
    CLI::App* sub = root.add_subcommand(c.name, c.summary);
    cli::setUsage(*sub, c.usage);
    // define runs for every listed command at each start, even when only the game is played, so
    // slow work placed there would delay them all.
    actions.emplace_back(sub, c.define(*sub));
  }
  CLI::App* help = root.add_subcommand("help", "lists the commands, or shows one command's help");
  std::string topic;
  help->add_option("command", topic, "the command to explain");

  return cli::parseAndRun(root, args, [&]() -> int {
    if (help->parsed()) {
      if (topic.empty()) {
        // make_help is called directly because root.help() would pass on to the parsed help
        // sub-command and show that one's text.
        std::cout << root.get_formatter()->make_help(&root, "brimlet", CLI::AppFormatMode::Normal);
        return 0;
      }
      for (auto& [sub, action] : actions)
        if (sub->get_name() == topic) {
          std::cout << sub->get_formatter()->make_help(sub, "brimlet " + topic, CLI::AppFormatMode::Normal);
          return 0;
        }
      // The parser takes any word as the topic, so an unknown command is noticed only here.
      std::cerr << "brimlet help: there is no command '" << topic << "'\n" << kUsage;
      return cli::kUsageError;
    }
    for (auto& [sub, action] : actions)
      if (sub->parsed()) {
        tool_signals::install();  // Ctrl-C and SIGTERM end a tool cleanly; the game keeps SDL's quit
        return action();
      }
    return app::runGame(*game);
  });
}

}  // namespace brim
