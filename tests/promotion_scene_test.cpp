// The cross-promotion in the game's own scenes: the start scene reads the cache, and the main menu
// opens its "Panel" with a cached GIF promotion (the menu holds a "HideBanner"), whose play button
// opens the promotion's link and which Escape or its close button hides.
#include <gtest/gtest.h>

#include "app/game_scenes.h"
#include "app/platform_setup.h"
#include "online/promotion_cache.h"
#include "online/promotion_popup.h"
#include "platform/device.h"
#include "platform/files.h"
#include "platform/json.h"
#include "platform/loop.h"
#include "progress/escape.h"
#include "progress/scenes.h"
#include "promotion_fixture.h"
#include "tools/headless.h"

using namespace brim;

TEST(PromotionScenes, MainMenuOpensThePopupWithACachedGif) {
  PrivateGameFolders folders("brim-promo-scene");
  ASSERT_TRUE(folders.ok());
  // A cache left by an earlier run: one GIF of four frames.
  const auto folder = files::dataFolder() / "Folder 2026-01-02_03-04-05";
  std::filesystem::create_directories(folder);
  auto gif = decodeGif(test::numberedGif(4));
  ASSERT_TRUE(gif);
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(gif->frames[i].texture.savePng(folder / (std::to_string(i) + ".png")));
  UserDB entry;
  entry.id = "g";
  entry.gifDirectories = folder.string();
  entry.delayTime = 0.1f;
  entry.data = {"g", "https://example.com/g.gif", "Try Glass Drop", "https://example.com/glass-drop", "gif", "1"};
  AllDataItems items;
  items._userDB.push_back(entry);
  ASSERT_TRUE(files::writeText(files::dataFolder() / kPromotionIndexFile, toJson(items) + "\n"));
  std::vector<std::string> opened;
  device::setOpenUrlHook([&](std::string_view url) {
    opened.emplace_back(url);
    return true;
  });

  {
    Engine engine;
    app::installPlatform(engine, headlessPlatform(false));
    registerGameScenes(engine);
    startGame(engine);
    Runner run(engine);
    ASSERT_TRUE(run.until([&] { return engine.activeScene().name == scenes::kMainMenu; }, 10));
    Entity* panel = nullptr;
    ASSERT_TRUE(run.until([&] { return (panel = engine.find("Panel")) != nullptr; }, 5));
    auto* popup = panel->get<PromotionPopUp>();
    ASSERT_TRUE(popup);
    EXPECT_EQ(popup->messageText->text(), "Try Glass Drop");
    EXPECT_TRUE(popup->_rawImage->texture().valid());
    panel->findChild("PlayButton")->get<Button>()->click();
    EXPECT_EQ(opened, (std::vector<std::string>{"https://example.com/glass-drop"}));
    // The open popup is the panel Escape closes first.
    ASSERT_EQ(ClosablePanel::topmost(), panel->get<ClosablePanel>());
    ClosablePanel::topmost()->Close();
    run.frame();
    EXPECT_FALSE(panel->activeSelf());
    EXPECT_EQ(engine.activeScene().name, scenes::kMainMenu);
    popup->Show();
    ASSERT_TRUE(run.until([&] { return panel->activeSelf(); }, 5));
    panel->findChild("CloseButton")->get<Button>()->click();
    run.frame();
    EXPECT_FALSE(panel->activeSelf());
  }
  device::setOpenUrlHook({});
}
