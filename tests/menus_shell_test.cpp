// The app shell: the scene table, the start scene's persistent objects (one of each after a return
// to the start scene), DontDestroy's target shown only in the start scene, the splash leading to the
// main menu, the spinner, the connection popup's close task, and IosOnly.
#include <gtest/gtest.h>

#include "platform/log.h"
#include "progress/shell.h"
#include "progress_fixture.h"

using namespace brim;
using brim::test::GameFixture;

namespace {

using MenusShell = GameFixture;

TEST_F(MenusShell, StartSceneOpensTheMainMenuAndKeepsOneOfEachPersistentObject) {
  DataHandler* holder = startGame();
  ASSERT_NE(holder, nullptr);
  holder->currentLevel = 1;
  EXPECT_EQ(engine().activeScene().buildIndex, scenes::kStartIndex);
  DontDestroy* keeper = DontDestroy::Instance;
  ASSERT_NE(keeper, nullptr);
  Entity* splash = keeper->targetObject.get();
  ASSERT_NE(splash, nullptr);
  EXPECT_TRUE(splash->activeSelf());

  // The splash leads to the main menu.
  ASSERT_TRUE(run().until([&] { return engine().activeScene().name == scenes::kMainMenu; }, kSplashSeconds + 1));
  EXPECT_FALSE(splash->activeSelf());
  load(scenes::kLevelMenu);
  EXPECT_FALSE(splash->activeSelf());

  // Back to the start scene: its copies discard themselves; the first instances stay.
  load(scenes::kStart);
  EXPECT_EQ(engine().findComponents<DataHandler>().size(), 1u);
  EXPECT_EQ(engine().findComponents<DontDestroy>().size(), 1u);
  EXPECT_EQ(DataHandler::Data, holder);
  EXPECT_EQ(DontDestroy::Instance, keeper);
  EXPECT_TRUE(splash->activeSelf());
  load(scenes::kLevelIndex);
  EXPECT_FALSE(splash->activeSelf());
  EXPECT_EQ(DataHandler::Data, holder);
}

TEST_F(MenusShell, SceneTable) {
  startGame()->currentLevel = 1;
  for (auto [name, index] : {std::pair{scenes::kStart, scenes::kStartIndex},
                             std::pair{scenes::kMainMenu, scenes::kMainMenuIndex},
                             std::pair{scenes::kLevel, scenes::kLevelIndex},
                             std::pair{scenes::kLevelMenu, scenes::kLevelMenuIndex},
                             std::pair{scenes::kRewardPanel, scenes::kRewardPanelIndex}}) {
    load(index);
    EXPECT_EQ(engine().activeScene().name, name);
  }
  EXPECT_EQ(scenes::kStartIndex, 0);
  EXPECT_EQ(scenes::kLevelIndex, 2);
}

TEST_F(MenusShell, ConnectingPopupCloseTask) {
  startGame();
  Connecting* popup = Connecting::Instance;
  ASSERT_NE(popup, nullptr);
  Entity* canvas = popup->canvasObj.get();
  Entity* popUp = &popup->popUpPanel->entity();
  Entity* connecting = popup->connectingPanel.get();
  Entity* failed = popup->failedPanel.get();
  ASSERT_FALSE(canvas->activeSelf());
  failed->setActive(true);

  popup->InternetNotConnected();
  EXPECT_TRUE(canvas->activeSelf());
  EXPECT_TRUE(popUp->activeSelf());
  EXPECT_EQ(popup->popUpPanel->color(), (Color{0, 0, 0, 0.9f}));

  run().seconds(1);
  log::Capture log;
  popup->InternetConnecting();
  EXPECT_TRUE(log.has(kInternetConnectingLog));
  EXPECT_TRUE(connecting->activeSelf());
  EXPECT_FALSE(failed->activeSelf());
  EXPECT_TRUE(canvas->activeSelf());

  // The close task of the earlier popup still ends it when its 2 seconds are up.
  run().seconds(0.9f);
  EXPECT_TRUE(popUp->activeSelf());
  run().seconds(0.2f);
  EXPECT_FALSE(popUp->activeSelf());
  EXPECT_FALSE(canvas->activeSelf());

  // It survives scene changes.
  load(scenes::kMainMenu);
  EXPECT_EQ(Connecting::Instance, popup);
  canvas->setActive(true);
  popup->Close();
  EXPECT_TRUE(log.has(kConnectingCloseLog));
  EXPECT_FALSE(canvas->activeSelf());
  EXPECT_FALSE(connecting->activeSelf());
}

TEST_F(MenusShell, SpinnerTurnsAFixedAnglePerFrame) {
  Entity* e = engine().create("Spinner");
  e->add<Loading>()->angle = -6;
  run().frames(10);
  EXPECT_NEAR(e->rotation(), -60, 1e-3f);
}

TEST_F(MenusShell, IosOnlyShowsTheRateButtonWhenEnabled) {
  Entity* button = engine().create("RateUs");
  Entity* text = engine().create("RateText");
  Label* label = text->add<Label>();
  button->setActive(false);
  text->setActive(false);
  Entity* holder = engine().create("IosOnly");
  holder->setActive(false);
  auto* ios = holder->add<IosOnly>();
  ios->rateUSButton = button;
  ios->rateUSText = label;
  holder->setActive(true);
  EXPECT_TRUE(button->activeSelf());
  EXPECT_TRUE(text->activeSelf());
}

}  // namespace
