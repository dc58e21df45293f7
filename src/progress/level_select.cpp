/*
 * Shows the level list through a bounded pool of buttons, which moves along as the view scrolls
 * instead of growing with the level count. LevelCounter shifts the pool by changing the grid's top
 * padding and renaming the buttons. A button's entity name is its level number, so the name has to
 * be set before LockedLevels draws the lock, number and stars. Those come from prefs and from
 * DataHandler's star string, which holds one character per level.
 */
#include "progress/level_select.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "level_data/data_handler.h"
#include "platform/device.h"
#include "platform/engine.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/prefs.h"
#include "platform/settings.h"
#include "platform/ui.h"
#include "state/keys.h"
#include "progress/level_blocks.h"
#include "progress/pictures.h"
#include "progress/progress_hooks.h"
#include "progress/scenes.h"

namespace brim {
namespace {

// Children of a level button, by index.
constexpr std::size_t kLabelChild = 0;
constexpr std::size_t kStarsChild = 1;

void showChild(Entity* parent, std::size_t i, bool on) {
  if (!parent) return;
  if (Entity* c = parent->child(i)) c->setActive(on);
}

void showAllChildren(Entity* parent, bool on) {
  if (!parent) return;
  for (Entity* c : parent->children()) c->setActive(on);
}

}  // namespace

// Three levels go in a row, with integer division: 10 levels give 3 + 1 = 4 rows, and 9 levels
// also give 4.
Vec2 levelContainerSize(int maxLevel) {
  return {kLevelContainerWidth, float(maxLevel / 3 + 1) * kLevelRowHeight + 20};
}

// Starts from the larger of two values, both capped at maxLevel: the level after the last star
// character and the stored highest level. It then scans stored unlock keys downwards, so the first
// hit is the highest. With 12 star characters, 100 levels and a key set for level 40, the result
// is 40 rather than 13. Without levels it is 0.
int highestOpenLevel(const std::string& starCount, int maxLevel) {
  if (maxLevel < 1) return 0;
  const long long next = static_cast<long long>(starCount.size()) + 1;
  int highest = static_cast<int>(std::min<long long>(next, maxLevel));
  highest = std::max(highest, std::min(prefs().getInt(keys::HighestUnlockLevel), maxLevel));
  for (int n = maxLevel; n > highest; --n)
    if (prefs().getInt(levelUnlockKey(n)) == 1) return n;
  return highest;
}

// Leaves one row visible above the highest open level: level 20 is in row 19 / 3 = 6, so the list
// opens 5 rows down. Levels 1 to 6 open at the top.
float levelListOpeningOffset(int highestOpenLevel) {
  const int row = highestOpenLevel >= 1 ? (highestOpenLevel - 1) / 3 : 0;
  return static_cast<float>(std::max(0, row - 1)) * kLevelRowHeight;
}

int starDigit(const std::string& starCount, int level) {
  if (level < 1 || static_cast<std::size_t>(level - 1) >= starCount.size()) return 0;
  char c = starCount[static_cast<std::size_t>(level - 1)];
  // The service may send any character: one that is not a digit shows no stars.
  return c >= '0' && c <= '9' ? c - '0' : 0;
}

// ---------------------------------------------------------------------------------------------
// LevelCounter

void LevelCounter::start() {
  levelScrollView = entity().getInParent<ScrollView>();
  int maxLevel = DataHandler::Data ? DataHandler::Data->maxLevel : 0;
  // This count is kept for all later scrolling, so the rows stay consistent with the buttons made
  // here even if DataHandler's count changes.
  maxLevel_ = maxLevel;
  sizeContainer(maxLevel);
  Entity* container = levelContainer.get();
  if (container)
    if (auto* grid = container->get<GridLayout>()) basePaddingTop_ = grid->def.paddingTop;
  const int tiles = std::min(maxLevel, kLevelTileRows * 3);
  for (int i = 1; i <= tiles; ++i) {
    Entity* button = engine().instantiate(levelButtonTemplate);
    if (!button) break;  // unknown template: logged by the engine once
    button->setParent(container, false);
    button->setLocalScale({kLevelButtonScale, kLevelButtonScale, 1});
    button->setName(std::to_string(i));
    tiles_.emplace_back(button);
  }
  sizeContainer(maxLevel);
  if (ScrollView* view = levelScrollView.get()) {
    const std::string none;
    const std::string& stars = DataHandler::Data ? DataHandler::Data->starCount : none;
    // The offset must be set before wantedFirstRow reads it below.
    view->setContentOffset(levelListOpeningOffset(highestOpenLevel(stars, maxLevel)));
  }
  // The buttons start on the rows of the opening position (their own start steps set them up).
  int first = wantedFirstRow();
  // The buttons were named from 1 upwards, which already fits row 0.
  if (first != 0) placeTiles(first);
}

// Splits the spare rows evenly above and below the view. If kLevelTileRows were 30 and 6 rows
// showed, 12 would be spare on each side, so top row 50 gives first row 38. The clamp keeps the
// pool from running past either end of the list.
int LevelCounter::wantedFirstRow() const {
  const int rows = maxLevel_ / 3 + 1;
  const int lastFirst = std::max(0, rows - kLevelTileRows);
  ScrollView* view = levelScrollView.get();
  if (lastFirst == 0 || !view) return 0;
  // The view's top row, with the rows it shows centred in the ones that have buttons.
  const int top = static_cast<int>(view->contentOffset() / kLevelRowHeight);
  // With no scroll range the viewport height can't be derived from the content height; it counts
  // as 0, which makes one row shown.
  const float viewport = view->scrollRange() > 0 ? levelContainerSize(maxLevel_).y - view->scrollRange() : 0;
  const int shown = static_cast<int>(viewport / kLevelRowHeight) + 1;
  return std::clamp(top - (kLevelTileRows - shown) / 2, 0, lastFirst);
}

void LevelCounter::update() {
  if (static_cast<int>(tiles_.size()) >= maxLevel_) return;  // every level has its button
  ScrollView* view = levelScrollView.get();
  if (!view) return;
  // Moving every button is a few hundred store reads: only when the view comes within a few rows
  // of the edge of the rows that have buttons.
  constexpr int kMargin = 8;
  const int top = static_cast<int>(view->contentOffset() / kLevelRowHeight);
  const float viewport = levelContainerSize(maxLevel_).y - view->scrollRange();
  const int bottom = top + static_cast<int>(viewport / kLevelRowHeight) + 1;
  // At the first or last rows there is nothing further to move to, so the extra conditions stop
  // the check there. With 30 pool rows starting at row 38, a move is considered when top falls
  // below 46 or bottom passes 60.
  const bool nearTop = firstRow_ > 0 && top < firstRow_ + kMargin;
  const bool nearBottom = bottom > firstRow_ + kLevelTileRows - kMargin && firstRow_ + kLevelTileRows < maxLevel_ / 3 + 1;
  if (!nearTop && !nearBottom) return;
  int first = wantedFirstRow();
  if (first != firstRow_) placeTiles(first);
}

// Puts the pool on the rows from firstRow on. For row 38 the first button becomes level 38 * 3 + 1
// = 115. The padding is computed from the base value, not added to the current one, so repeated
// moves don't accumulate.
void LevelCounter::placeTiles(int firstRow) {
  firstRow_ = firstRow;
  Entity* container = levelContainer.get();
  if (container)
    if (auto* grid = container->get<GridLayout>())
      grid->def.paddingTop = basePaddingTop_ + static_cast<float>(firstRow) * kLevelRowHeight;
  for (std::size_t i = 0; i < tiles_.size(); ++i) {
    Entity* tile = tiles_[i].get();
    if (!tile) continue;
    const int level = firstRow * 3 + static_cast<int>(i) + 1;
    const bool used = level <= maxLevel_;
    tile->setActive(used);  // past the last level: out of the layout until needed again
    if (!used) continue;
    // showLevel reads the level from the name, so renaming comes first.
    tile->setName(std::to_string(level));
    if (auto* button = tile->get<LockedLevels>()) button->showLevel();
  }
}

ScrollView* LevelCounter::scrollView() const { return levelScrollView.get(); }

// Takes the first row whose centre is at or below the view's top edge, and lets its middle level
// decide the block. Scrolled 2.7 rows past the base padding, ceil(2.2) gives row 3 with levels 10
// to 12; level 11 makes it block 2. The result is 0 when there are no levels.
int LevelCounter::blockInView() const {
  if (maxLevel_ < 1) return 0;
  const float offset = levelScrollView ? levelScrollView->contentOffset() : 0;
  // Row r's centre lies basePaddingTop_ + (r + 1/2) rows down the content.
  const float centreOfRowZero = basePaddingTop_ + kLevelRowHeight / 2;
  const int row = std::max(0, static_cast<int>(std::ceil((offset - centreOfRowZero) / kLevelRowHeight)));
  const long long level = std::min<long long>(static_cast<long long>(row) * 3 + 2, maxLevel_);
  return blockOfLevel(static_cast<int>(level));
}

void LevelCounter::sizeContainer(int maxLevel) {
  Entity* container = levelContainer.get();
  if (!container) return;
  if (auto* rt = container->get<RectTransform>()) {
    Vec2 size = levelContainerSize(maxLevel);
    rt->setSize(size.x, size.y);
  }
}

// ---------------------------------------------------------------------------------------------
// LevelBlockTitle

std::string blockCaption(int block, int maxLevel) {
  // The range is cut at maxLevel: block 3 of a 25-level game reads "Levels 21-25", and with 21
  // levels just "Levels 21". If maxLevel lies before the block, the full range is shown.
  const LevelBlock b = levelBlock(block);
  const int last = maxLevel >= b.firstLevel ? std::min(b.lastLevel, maxLevel) : b.lastLevel;
  // Appended in place: GCC 12 at -O3 warns falsely (-Wrestrict) about "-" + std::to_string(...).
  std::string caption = b.name + " \u00b7 Levels " + std::to_string(b.firstLevel);
  if (last != b.firstLevel) caption.append("-").append(std::to_string(last));
  return caption;
}

void LevelBlockTitle::update() {
  LevelCounter* counter = list.get();
  const int block = counter ? counter->blockInView() : 0;
  // Runs each frame, but the label is rewritten only when the block changes.
  if (block == shown_) return;
  shown_ = block;
  if (auto* label = entity().get<Label>())
    label->setText(block > 0 ? blockCaption(block, DataHandler::Data ? DataHandler::Data->maxLevel : 0) : "");
}

// ---------------------------------------------------------------------------------------------
// LockedLevels

int LockedLevels::levelNumber() const {
  const std::string& name = entity().name();
  int n = 0;
  // The whole name must be a number: an empty name, "12a", a negative or an overflowing value all
  // give 0, which stands for no level.
  auto [end, ec] = std::from_chars(name.data(), name.data() + name.size(), n);
  if (ec != std::errc{} || end != name.data() + name.size() || n < 0) return 0;
  return n;
}

void LockedLevels::start() {
  // Stored before showLevel reads the unlock state.
  prefs().setInt(levelUnlockKey(1), 1);
  showLevel();
}

// A reused button may still show the stars of its previous level, and UnLockLevels only switches
// stars on for one or two. Hiding all three first keeps a 3-star button from showing 3 on a 1-star
// level.
void LockedLevels::showLevel() {
  Entity* stars = entity().child(kStarsChild);
  if (stars) stars->setLocalScale({1, 1, 1});
  showChild(stars, 2, false);
  showChild(stars, 1, false);
  showChild(stars, 0, false);
  UnLockLevels();
}

void LockedLevels::update() {
  // A developer shortcut: one stray key press would erase a player's progress.
  if (!settings().developerTools) return;
  if (input().keyDown(Key::Delete)) {
    prefs().deleteAll();
    log::info(kDeveloperWipeLog);
  }
}

void LockedLevels::UnLockLevels() {
  const std::string empty;
  const std::string& stars = DataHandler::Data ? DataHandler::Data->starCount : empty;
  int n = levelNumber();
  int d = starDigit(stars, n);
  // A level is open through its own stored key or because the star string reaches it: three
  // characters open levels 1 to 4. The n >= 1 test keeps level 0 from wrapping round in the
  // unsigned cast.
  bool open = prefs().getInt(entity().name()) == 1 ||
              (n >= 1 && static_cast<std::size_t>(n - 1) <= stars.size());

  auto* button = entity().get<Button>();
  auto* image = entity().get<Image>();
  Entity* labelEntity = entity().child(kLabelChild);
  Entity* starBox = entity().child(kStarsChild);
  if (!open) {
    if (button) button->setInteractable(false);
    if (image) image->setTexture(pictures::load(kLevelLockPicture));
    if (labelEntity) labelEntity->setActive(false);
    return;
  }
  if (image) image->setTexture(pictures::load(kLevelUnlockPicture));
  if (labelEntity) {
    if (auto* label = labelEntity->get<Label>()) {
      label->setText(entity().name());
      label->setColor({1, 1, 1, 1});
    }
    // A reused button may have had its label hidden by the locked branch above.
    labelEntity->setActive(true);
  }
  if (button) button->setInteractable(true);
  switch (d) {
    case 0: showAllChildren(starBox, false); break;
    case 1: showChild(starBox, 0, true); break;
    case 2:
      showChild(starBox, 0, true);
      showChild(starBox, 1, true);
      break;
    case 3: showAllChildren(starBox, true); break;
    default: break;  // above 3: the stars stay as the set-up left them (hidden)
  }
}

void LockedLevels::LevelMenu() {
  if (!DataHandler::Data) return;
  // Set before the scene loads, because the level scene takes its level from here, as LevelTextSet
  // does for the title.
  DataHandler::Data->currentLevel = levelNumber();
  engine().loadScene(scenes::kLevelIndex);
  if (progress_hooks::levelStarted) progress_hooks::levelStarted(device::appVersion(), entity().name());
}

// ---------------------------------------------------------------------------------------------
// UnlockAllLevels

void UnlockAllLevels::UnlockLevels(int levelCount) {
  (void)levelCount;
  // The wipe comes before the unlocking starts, so it can't erase the new keys.
  if (deletePrefs) prefs().deleteAll();
  if (unlockAll) startTask(unlockEveryLevel());
}

Task UnlockAllLevels::unlockEveryLevel() {
  // The level count is read again before every key: a download may change it meanwhile.
  for (int i = 1; DataHandler::Data && i <= DataHandler::Data->maxLevel; ++i) {
    prefs().setInt(levelUnlockKey(i), 1);
    // One key is written per frame, so 300 levels take about 300 frames. The loop ends early if
    // DataHandler goes away in between.
    co_await NextFrame{};
  }
}

// ---------------------------------------------------------------------------------------------
// LevelTextSet

std::string levelTitle(int level) { return "L e v e l  " + std::to_string(level); }

void LevelTextSet::start() {
  // Without a DataHandler the title shows level 0.
  if (auto* label = entity().get<Label>())
    label->setText(levelTitle(DataHandler::Data ? DataHandler::Data->currentLevel : 0));
}

}  // namespace brim
