// brimlet-icon SIZE FILE: saves the game's icon painted at SIZE pixels as a PNG (the build makes
// the installed 48, 128 and 256 pixel icons with it).
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/icon.h"

int main(int argc, char** argv) {
  int size = argc == 3 ? std::atoi(argv[1]) : 0;
  if (size < 16 || size > 1024) {
    std::fprintf(stderr, "usage: brimlet-icon SIZE FILE (SIZE 16 to 1024 pixels)\n");
    return 2;
  }
  if (!brim::app::appIcon(size).savePng(argv[2])) {
    std::fprintf(stderr, "brimlet-icon: could not write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
