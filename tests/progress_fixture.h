// The whole game headless for the menu, progress and shell tests: every scene registered, the
// platform installed as the game installs it (no window, muted audio, no drawing), a private data
// folder with a fresh player state store, default settings (no game service, developer tools
// off), and helpers that tap controls through the real pointer path.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "app/game_scenes.h"
#include "app/platform_setup.h"
#include "level_data/data_handler.h"
#include "level_data/level_database.h"
#include "platform/engine.h"
#include "platform/files.h"
#include "platform/ads.h"
#include "platform/input.h"
#include "platform/loop.h"
#include "platform/prefs.h"
#include "platform/settings.h"
#include "platform/ui.h"
#include "progress/progress_hooks.h"
#include "progress/scenes.h"
#include "scripted_ads.h"
#include "tools/headless.h"

namespace brim::test {

/// A level database text of `levels` simple levels (a glass, a tap, a two-point hint).
inline std::string simpleDatabase(int levels) {
  AllLevelData db;
  for (int i = 0; i < levels; ++i) {
    LevelData l;
    l.glassPos = {1, -3};
    l.tap.pos = {-1, 3};
    l.levelHint = {{-1, 1}, {1, 0}};
    db.levelInfo.push_back(l);
  }
  return writeLevelDatabase(db);
}

class GameFixture : public testing::Test {
 protected:
  void SetUp() override {
    folders_.emplace("brim-menus");
    ASSERT_TRUE(folders_->ok());
    // Ads come from a network the test scripts: nothing loads unless the test says so.
    auto network = std::make_unique<ScriptedAdNetwork>();
    ads_ = network.get();
    ads::setNetwork(std::move(network));
    newEngine();
  }

  void TearDown() override {
    runner_.reset();
    engine_.reset();
    progress_hooks::showRewardedVideo = nullptr;
    progress_hooks::levelStarted = nullptr;
    progress_hooks::openPrizeWheel = nullptr;
    folders_.reset();
    ads::setNetwork(nullptr);
    ads_ = nullptr;
  }

  /// A new engine with every scene registered (the old one, if any, is shut down first): what a
  /// restart of the game does. The store stays.
  void newEngine() {
    runner_.reset();
    engine_.reset();
    engine_ = std::make_unique<Engine>();
    app::installPlatform(*engine_, headlessPlatform(false));
    runner_ = std::make_unique<Runner>(*engine_, 1.0f / 60);
    registerGameScenes(*engine_);
  }

  /// Starts the game at the start scene and runs its first frame (the data holder has started).
  DataHandler* startGame() {
    brim::startGame(*engine_);
    runner_->frame();
    return DataHandler::Data;
  }

  /// Starts the game, replaces the level database by `levels` simple levels and loads `scene`.
  DataHandler* startWithLevels(int levels, const char* scene = scenes::kLevelMenu) {
    DataHandler* d = startGame();
    if (!d) return nullptr;
    d->jsonStr = simpleDatabase(levels);
    d->GetLevels();
    load(scene);
    return d;
  }

  /// Loads a scene by name and runs two frames (its start steps and the first frame).
  void load(const char* scene) {
    engine_->loadScene(scene);
    runner_->frames(2);
  }
  /// Loads a scene by build index and runs two frames.
  void load(int buildIndex) {
    engine_->loadScene(buildIndex);
    runner_->frames(2);
  }

  /// The window-pixel centre of a UI entity.
  static Vec2 centreOf(const Entity* e) {
    Rect r = e->get<RectTransform>()->screenRect();
    return {r.x + r.w / 2, r.y + r.h / 2};
  }
  /// Presses and releases the pointer on a UI entity, one frame each, as a finger does.
  void tap(const Entity* e) {
    ASSERT_NE(e, nullptr);
    Vec2 c = centreOf(e);
    input().pressPointer(c);
    runner_->frame();
    input().releasePointer(c);
    runner_->frame();
  }
  /// The first entity with this name (active or not).
  Entity* named(const char* name) const { return engine_->findIncludingInactive(name); }

  Engine& engine() { return *engine_; }
  Runner& run() { return *runner_; }
  /// The scripted ad network the game's ads come from.
  ScriptedAdNetwork& adNetwork() { return *ads_; }

 private:
  std::optional<PrivateGameFolders> folders_;
  std::unique_ptr<Engine> engine_;
  std::unique_ptr<Runner> runner_;
  ScriptedAdNetwork* ads_ = nullptr;
};

}  // namespace brim::test
