// Escape in the real game scenes: it closes the topmost open panel, else goes back one screen
// (level -> level list -> main menu), and on the main menu asks whether to quit.
#include <gtest/gtest.h>

#include "platform/input.h"
#include "play/glass.h"
#include "progress/escape.h"
#include "progress_fixture.h"

using namespace brim;
using brim::test::GameFixture;

namespace {

// Every test first calls startWithLevels on the main menu, then drives the game with escape() and
// reads the outcome from the scene name and from whether panels are active.
class Escape : public GameFixture {
 protected:
  // Two frames run before this returns, so whatever one press sets off, a scene change included,
  // has to be done within them. Callers check right after the call.
  void escape() {
    input().pressKey(static_cast<int>(Key::Escape));
    run().frames(2);
  }
  std::string scene() { return engine().activeScene().name; }
};

TEST_F(Escape, GoesBackOneScreenAtATimeAndAsksBeforeQuitting) {
  DataHandler* d = startWithLevels(3, scenes::kMainMenu);
  ASSERT_NE(d, nullptr);
  // The level scene is loaded directly here, not through the menus, so the level to play has to be
  // set before the load.
  d->currentLevel = 2;
  load(scenes::kLevelIndex);
  escape();
  EXPECT_EQ(scene(), scenes::kLevelMenu);
  escape();
  EXPECT_EQ(scene(), scenes::kMainMenu);

  // The dialog is looked up while still closed, so the lookup has to find inactive entities too.
  // The pointer serves until the end because the scene no longer changes.
  Entity* dialog = named("QuitDialog");
  ASSERT_NE(dialog, nullptr);
  EXPECT_FALSE(dialog->activeInHierarchy());
  escape();
  EXPECT_TRUE(dialog->activeInHierarchy()) << "the main menu asks first";
  EXPECT_FALSE(engine().quitRequested());
  escape();
  EXPECT_FALSE(dialog->activeInHierarchy()) << "Escape on the dialog keeps playing";
  EXPECT_EQ(scene(), scenes::kMainMenu);
  EXPECT_FALSE(engine().quitRequested());
  // The dialog is closed again at this point, so each button needs a press of its own to open it
  // first.
  escape();
  tap(dialog->findChild("StayButton"));
  EXPECT_FALSE(dialog->activeInHierarchy());
  EXPECT_FALSE(engine().quitRequested());
  escape();
  tap(dialog->findChild("QuitButton"));
  EXPECT_TRUE(engine().quitRequested());
}

TEST_F(Escape, ClosesTheTopmostPanelFirst) {
  startWithLevels(3, scenes::kMainMenu);
  // The settings panel, then a panel of another feature opened over it.
  tap(named("SettingsButton"));
  Entity* settingsPanel = named("SettingsPanel");
  ASSERT_TRUE(settingsPanel->activeInHierarchy());
  Entity* popup = engine().create("SomePopup");
  int closedByItself = 0;
  // The counter shows that Escape closes a panel through its callback, exactly once per press. The
  // callback holds locals by reference, so it may run only during this test.
  popup->add<ClosablePanel>()->onClose = [&] {
    ++closedByItself;
    popup->setActive(false);
  };
  run().frame();
  escape();
  EXPECT_EQ(closedByItself, 1);
  EXPECT_FALSE(popup->activeSelf());
  EXPECT_TRUE(settingsPanel->activeInHierarchy());
  escape();
  EXPECT_FALSE(settingsPanel->activeInHierarchy());
  EXPECT_FALSE(named("QuitDialog")->activeInHierarchy()) << "one press closes one thing";
  EXPECT_EQ(scene(), scenes::kMainMenu);
  // Opened again, the popup is on top again.
  popup->setActive(true);
  tap(named("SettingsButton"));
  // This time the popup became active first and the settings panel second, so the settings panel
  // is on top. The order follows the latest activation, not creation: the next press leaves the
  // popup open.
  EXPECT_EQ(ClosablePanel::topmost(), settingsPanel->get<ClosablePanel>());
  escape();
  EXPECT_TRUE(popup->activeSelf());
  escape();
  EXPECT_FALSE(popup->activeSelf());
}

TEST_F(Escape, ClosesTheLevelCompletePanelThenLeavesTheLevel) {
  DataHandler* d = startWithLevels(3, scenes::kMainMenu);
  d->currentLevel = 1;
  load(scenes::kLevelIndex);
  ASSERT_NE(GlassFill::instance, nullptr);
  // Finishing the level this way brings up the complete panel without leaving the scene, so the
  // first press below has a panel to close.
  GlassFill::instance->nextScene();
  Entity* panel = named("LevelComplete");
  run().frame();
  ASSERT_TRUE(panel->activeInHierarchy());
  escape();
  EXPECT_FALSE(panel->activeInHierarchy());
  EXPECT_EQ(engine().activeScene().buildIndex, scenes::kLevelIndex);
  escape();
  EXPECT_EQ(scene(), scenes::kLevelMenu);
}

}  // namespace

namespace {

TEST_F(Escape, ClosesThePrizeWheelBeforeAskingToQuit) {
  startWithLevels(3, scenes::kMainMenu);
  tap(named("FreeSpinButton"));
  Entity* wheel = named("FreeSpinPanel");
  ASSERT_NE(wheel, nullptr);
  ASSERT_TRUE(wheel->activeInHierarchy());
  escape();
  EXPECT_FALSE(wheel->activeInHierarchy());
  EXPECT_FALSE(named("QuitDialog")->activeInHierarchy()) << "one press closes the wheel only";
}

}  // namespace
