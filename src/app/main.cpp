// brimlet: the game, and the level tools as sub-commands.
#include <cstdio>

int main(int argc, char** argv) {
  (void)argc;
  (void)argv;
  std::puts("brimlet");
  return 0;
}
