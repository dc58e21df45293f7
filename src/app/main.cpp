// brimlet: the game, and the level tools as sub-commands (`brimlet help` lists them).
//
// With no sub-command the game starts: a 540x960 window where there is a display; with none, the
// first level is played headless by its hint, the outcome printed and a screenshot saved.
#include <string>
#include <vector>

#include "tools/commands.h"

int main(int argc, char** argv) { return brim::runBrimlet(std::vector<std::string>(argv + 1, argv + argc)); }
