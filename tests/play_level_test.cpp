// Whole levels played headless through the input path: outcomes, determinism, the command.
#include "play_fixture.h"

namespace brim::testing {
namespace {

class PlayLevel : public PlayTest {};

TEST_F(PlayLevel, PlainPourFillsTheGlass) {
  startLevel({makeLevel({0, 1.5f}, 1, {0, -2})});
  StrokePlayer player(runner());
  PlayResult r = player.play(starterStroke());
  EXPECT_EQ(r.outcome, "won") << r.json();
  std::printf("%s\n", r.json().c_str());
}

}  // namespace
}  // namespace brim::testing
