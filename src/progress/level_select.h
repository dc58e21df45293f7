// The level list of "LevelMenu", its level buttons, the level unlocker and the level title.
//
// `LevelCounter` sizes a 900-wide container (three buttons to a row) for every level of the level
// database and scrolls the list to the row of the level most recently won. It builds buttons for
// at most kLevelTileRows rows: a list of up to 150 levels has every button, a longer one (up to
// the 1000 levels a database may hold) keeps the same buttons and, as the list scrolls, moves them
// to the rows in view and gives them those rows' levels, so a frame costs the same at any count. Each button
// (`LockedLevels`, named with its level number) opens when every earlier level carries a star digit
// or when its per-level unlock key holds 1, shows the level's best stars, and starts the level in
// the level scene when tapped. `UnlockAllLevels` wipes the store and/or opens every level;
// `LevelTextSet` writes the level scene's title.
//
// Notes: a list of fewer than three levels stays at the top (the row formula has no rows to divide
// by). A star character that is not a decimal digit shows no stars but still counts toward the
// length of the star string. The Delete key wipes the player state store only when the developer
// tools are switched on in the settings.
#pragma once

#include <string>
#include <vector>

#include "platform/geom.h"
#include "platform/scene.h"
#include "platform/task.h"

namespace brim {

class ScrollView;

/// Width of the level container in design units.
inline constexpr float kLevelContainerWidth = 900;
/// Height of one row of three level buttons in the container.
inline constexpr float kLevelRowHeight = 280;
/// Local scale of each level button in the container.
inline constexpr float kLevelButtonScale = 2;
/// Picture of an open level button.
inline constexpr const char* kLevelUnlockPicture = "LevelUnlock";
/// Picture of a locked level button.
inline constexpr const char* kLevelLockPicture = "LevelLock";
/// Log line when the developer Delete key wipes the player state store.
inline constexpr const char* kDeveloperWipeLog = "Level list: Delete key pressed; player state store wiped";

/// The container size for `maxLevel` levels: 900 by (maxLevel / 3 + 1) * 280 + 20.
Vec2 levelContainerSize(int maxLevel);
/// The highest open level of `maxLevel`: the one after the last level the star string records,
/// the level most recently won, or a level opened by its own unlock key, whichever is highest.
int highestOpenLevel(const std::string& starCount, int maxLevel);
/// Where the list opens, as the content's offset from the top of the view (design units): the row
/// before the highest open level's row at the top, so that row shows whole below the title with
/// the levels just played above it (the view clamps the offset at the end of the list).
float levelListOpeningOffset(int highestOpenLevel);
/// The star count shown for `level` (1-based) by the star string: its digit's value, or 0 when the
/// string is shorter or the character is not a decimal digit.
int starDigit(const std::string& starCount, int level);

/// Rows of level buttons that exist at once (three buttons a row), many more than a view shows.
inline constexpr int kLevelTileRows = 50;

/// Builds the level list when "LevelMenu" starts, and keeps its buttons on the rows in view.
class LevelCounter : public Component {
 public:
  /// Name of the level-button template.
  std::string levelButtonTemplate;
  /// The parent that receives the buttons (its layout makes rows of three).
  Ref<Entity> levelContainer;

  /// Finds the scroll view, sizes the container, creates the buttons and scrolls the list.
  void start() override;
  /// Moves the buttons along when the view has scrolled near the edge of the rows they cover.
  void update() override;
  /// The scroll view found at start (nullptr before or without one).
  ScrollView* scrollView() const;
  /// The first row (0-based) that has buttons.
  int firstTileRow() const { return firstRow_; }
  /// The block of ten levels the list shows at the top of its view: the block of the middle button
  /// of the first row whose centre is in view (0 when the list has no levels).
  int blockInView() const;

 private:
  void sizeContainer(int maxLevel);
  // Puts the buttons on the rows from `firstRow` on, each named and set up for its level.
  void placeTiles(int firstRow);
  // The first row the buttons should cover for the view's position now.
  int wantedFirstRow() const;
  Ref<ScrollView> levelScrollView;
  std::vector<Ref<Entity>> tiles_;
  int maxLevel_ = 0;
  int firstRow_ = 0;
  float basePaddingTop_ = 0;
};

/// The caption of a block on the level list: "Meadow · Levels 1-10", the last level cut to
/// `maxLevel` when the database ends inside the block.
std::string blockCaption(int block, int maxLevel);

/// The label under the list's title that names the block of ten levels in view, kept up to date
/// as the list scrolls.
class LevelBlockTitle : public Component {
 public:
  /// The list whose view it follows.
  Ref<LevelCounter> list;
  /// Writes the caption of the block in view when it changes.
  void update() override;
  /// The block the label shows (0 before the first frame or for an empty list).
  int shownBlock() const { return shown_; }

 private:
  int shown_ = 0;
};

/// One level button; its level number is its entity's name.
class LockedLevels : public Component {
 public:
  /// Button set-up: level 1 opened (its unlock key written), then showLevel.
  void start() override;
  /// Star container reset, stars hidden, then UnLockLevels; run again when the list gives the
  /// button another level.
  void showLevel();
  /// The developer Delete key (only with the developer tools on).
  void update() override;
  /// Shows the button open (number, stars) or locked, from the player state.
  void UnLockLevels();
  /// The tap command: plays this level.
  void LevelMenu();
  /// The level number parsed from the entity's name (0 when it is not a number).
  int levelNumber() const;
};

/// Wipes the store and/or opens every level, for a control in a scene.
class UnlockAllLevels : public Component {
 public:
  /// Wipe the player state store when UnlockLevels runs.
  bool deletePrefs = false;
  /// Open every level when UnlockLevels runs.
  bool unlockAll = false;
  /// Runs the wipe and the unlock-all task as the flags say; `levelCount` is not used.
  void UnlockLevels(int levelCount);

 private:
  Task unlockEveryLevel();
};

/// The level scene's title label: "L e v e l  " and the level number.
class LevelTextSet : public Component {
 public:
  /// Sets the label on this entity.
  void start() override;
};

/// The level title text for a level number.
std::string levelTitle(int level);

}  // namespace brim
