// Blocks of ten levels (1-10, 11-20, ...): each has a name, shown on the level list, and a look,
// the palette of the level scene's background. This is the one table of blocks: the level list and
// the level scene both read it.
//
// Ten blocks are named and coloured; later blocks (a database may hold up to 1000 levels) go round
// the ten looks again and carry a round number in their name ("Meadow II" for levels 101-110).
// Every palette is light and quiet, so the glass, the water, the tap, the drawn line, the objects
// and the HUD stand out on all of them.
#pragma once

#include <string>

#include "platform/geom.h"

namespace brim {

/// Levels in one block.
inline constexpr int kLevelsPerBlock = 10;
/// Blocks with a look and a name of their own; later blocks repeat them.
inline constexpr int kNamedBlocks = 10;

/// The kind of soft shapes behind the play.
enum class Scenery { Hills, Mesas, Peaks, Dunes };

/// The colours of a block's background: a vertical sky gradient and the soft shapes over it.
struct BlockPalette {
  Color skyTop;     ///< the gradient at the top of the view
  Color skyBottom;  ///< the gradient at the bottom of the view
  Color glow;       ///< the soft sun (or moon) disc
  Color far;        ///< the far ridge
  Color near;       ///< the near ridge, at the foot of the view
  Color cloud;      ///< the soft clouds (drawn with their own alpha)
  Scenery scenery = Scenery::Hills;
};

/// One block of ten levels as the game shows it.
struct LevelBlock {
  int number = 1;        ///< 1-based: levels 1-10 are block 1
  int firstLevel = 1;    ///< its first level
  int lastLevel = 10;    ///< its last level
  std::string name;      ///< "Meadow", ... ("Meadow II" the second time round)
  int look = 0;          ///< which of the kNamedBlocks palettes it wears (0-based)
  BlockPalette palette;  ///< that palette
};

/// The block of a level number: 1-10 block 1, 11-20 block 2, ...; 0 and negative numbers belong
/// to block 1 (the look of a level scene opened without a level).
int blockOfLevel(int level);
/// Block `number` (below 1 taken as 1).
LevelBlock levelBlock(int number);
/// The block of a level number.
inline LevelBlock blockForLevel(int level) { return levelBlock(blockOfLevel(level)); }

}  // namespace brim
