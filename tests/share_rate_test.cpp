// Screenshot sharing and the rate prompts, in the whole game headless: the share button writes the
// screen to "shared img.png" and hands it to the share sheet; level starts open the rate prompt at
// the milestones; the prompt's answers, the in-game dialog and the menus' rate, like and privacy
// buttons.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "online/rate_links.h"
#include "online/share_level.h"
#include "platform/desktop_dialog.h"
#include "platform/device.h"
#include "platform/files.h"
#include "platform/image.h"
#include "platform/log.h"
#include "platform/rate.h"
#include "platform/render.h"
#include "platform/share.h"
#include "play/game_manager.h"
#include "play/rate_prompt.h"
#include "progress_fixture.h"
#include "temp_folder.h"
#include "state/keys.h"

namespace brim::test {
namespace {

constexpr const char* kStore = "https://store.example.com/brimlet";
constexpr const char* kSocial = "https://social.example.com/brimlet";

// The PNG colour type byte of a file (2: RGB, 6: RGBA); -1 when it is no PNG.
int pngColourType(const std::filesystem::path& file) {
  // A PNG starts with an 8-byte signature, whose bytes 1 to 3 spell PNG. The header chunk follows:
  // length and type up to byte 15, width and height up to byte 23, bit depth at 24 and colour type
  // at 25. Hence the least size of 26 bytes.
  std::optional<std::string> bytes = files::readText(file);
  if (!bytes || bytes->size() < 26 || bytes->compare(1, 3, "PNG") != 0) return -1;
  // The cast keeps a byte above 127 from turning negative and being taken for the -1 of a file
  // that is no PNG.
  return static_cast<unsigned char>((*bytes)[25]);
}

// Records what the game hands to the share sheet, the rate popup, the URL opener and the program
// starter, and puts the real ones back afterwards.
class ShareRate : public GameFixture {
 protected:
  // The two device hooks are installed for every test of this fixture. They report success and
  // start nothing, so no browser or mail program opens during a run.
  void SetUp() override {
    GameFixture::SetUp();
    Settings s;
    s.storePageUrl = kStore;
    s.socialPageUrl = kSocial;
    overrideSettings(s);
    device::setOpenUrlHook([this](std::string_view url) {
      opened.emplace_back(url);
      return true;
    });
    device::setStartProgramHook([this](const std::vector<std::string>& argv) {
      started.push_back(argv);
      return true;
    });
  }
  // The hooks capture this fixture, so they must be withdrawn before it is destroyed. Empty
  // functions put the real behaviour back, and the base class is taken down last.
  void TearDown() override {
    setShareSheet({});
    setRatePresenter({});
    device::setOpenUrlHook({});
    device::setStartProgramHook({});
    GameFixture::TearDown();
  }

  // Called only by tests that want to see the request itself. Without it a share opens the desktop
  // sheet as a dialog in the game, which other tests here rely on.
  void recordShares() {
    setShareSheet([this](const ShareRequest& r) { shares.push_back(r); });
  }
  // As with shares: once this is called, prompts are recorded and no rate dialog appears in the
  // game.
  void recordPrompts() {
    setRatePresenter([this](const RatePrompt& p) { prompts.push_back(p); });
  }
  // Starts level `level` (the game and 160 simple levels the first time), as a level button or a
  // restart does.
  void startLevel(int level) {
    if (!DataHandler::Data) {
      ASSERT_NE(startWithLevels(160, scenes::kMainMenu), nullptr);
    }
    // Set before the scene is loaded, so that the level starts with this number. Loading the same
    // scene again with the same number is a restart.
    DataHandler::Data->currentLevel = level;
    load(scenes::kLevelIndex);
  }
  Entity* shareButton() { return named("ShareButton"); }

  // Filled by the hooks in the order of the calls. Tests clear them between steps to see only what
  // the last step caused.
  std::vector<ShareRequest> shares;
  std::vector<RatePrompt> prompts;
  std::vector<std::string> opened;
  std::vector<std::vector<std::string>> started;
};

TEST_F(ShareRate, TwoSharesInARowWriteTheSamePictureFileAndHandItToTheSheet) {
  recordShares();
  startLevel(3);
  const std::filesystem::path file = files::cacheFolder() / "shared img.png";

  tap(shareButton());
  ASSERT_EQ(shares.size(), 1u);
  // Refers into the vector, so it must not be used after the second share, which may move the
  // elements.
  const ShareRequest& first = shares[0];
  ASSERT_EQ(first.files.size(), 1u);
  EXPECT_EQ(first.files[0].path, file);
  EXPECT_EQ(first.files[0].mimeType, "") << "the sheet derives the type";
  EXPECT_EQ(first.subject, "Come Play This Game!");
  EXPECT_EQ(first.text,
            std::string("Please help me in completing this level in super additive puzzle game - Brimlet. \n") + kStore);
  Texture picture = Texture::fromFile(file);
  ASSERT_TRUE(picture.valid());
  EXPECT_EQ(pngColourType(file), 2) << "RGB, no alpha";
  // Copied now, because the second share overwrites the file.
  const std::string firstBytes = *files::readText(file);

  // Something new on the screen: a line drawn; the second share replaces the picture in place.
  Vec2 from = Camera::main()->worldToScreen({-2, 2, 0}), to = Camera::main()->worldToScreen({1, 2, 0});
  input().pressPointer(from);
  run().frame();
  // Twenty moves with a frame after each draw the line from world x -2 to 1. Step i lies i/20 of
  // the way along, so each step covers 0.15 units and the last ends exactly on the target.
  for (int i = 1; i <= 20; ++i) {
    input().movePointer(from + (to - from) * (i / 20.0f));
    run().frame();
  }
  input().releasePointer(to);
  run().frame();
  tap(shareButton());
  ASSERT_EQ(shares.size(), 2u);
  EXPECT_EQ(shares[1].files[0].path, file);
  EXPECT_NE(*files::readText(file), firstBytes) << "the second picture replaced the first";
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(files::cacheFolder()))
    left.push_back(entry.path().filename().string());
  EXPECT_EQ(left, std::vector<std::string>{"shared img.png"}) << "one file, no temporary left over";
}

// The folder put in the picture's place is not empty, so neither writing to the name nor renaming
// a finished file over it can succeed.
TEST_F(ShareRate, AFailedWriteSharesNothing) {
  recordShares();
  startLevel(3);
  // A folder in the picture's place: the write fails and nothing reaches the sheet.
  std::filesystem::create_directories(files::cacheFolder() / "shared img.png" / "x");
  log::Capture capture;
  tap(shareButton());
  EXPECT_TRUE(shares.empty());
  EXPECT_TRUE(capture.contains("Image file could not be written"));
}

// Builds its own small engine for each size, with just a camera and the share component, because
// the window size has to be set before the platform is installed. Two of the sizes pass false to
// headlessPlatform, and the picture must still match the window.
TEST(ShareLevelPicture, HasTheScreensSizeInPortraitAndLandscape) {
  struct Case {
    int w, h;
    bool render;
  };
  for (Case c : {Case{540, 960, true}, Case{960, 540, true}, Case{300, 700, false}, Case{1280, 720, false}}) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    PrivateGameFolders folders("brim-share");
    ASSERT_TRUE(folders.ok());
    std::vector<ShareRequest> shares;
    setShareSheet([&](const ShareRequest& r) { shares.push_back(r); });
    {
      // The inner scope ends the engine before the sheet is withdrawn and the private folders go.
      Engine engine;
      app::PlatformDef platform = headlessPlatform(c.render);
      platform.window.width = c.w;
      platform.window.height = c.h;
      app::installPlatform(engine, platform);
      Runner run(engine);
      engine.create("Camera")->add<Camera>();
      auto* share = engine.create("Share")->add<ShareLevel>();
      run.frame();
      // The request is looked for after one more frame, not straight after the call.
      share->ShareImage();
      run.frame();
      ASSERT_EQ(shares.size(), 1u);
      Texture picture = Texture::fromFile(shares[0].files[0].path);
      EXPECT_EQ(picture.width(), c.w);
      EXPECT_EQ(picture.height(), c.h);
    }
    // The sheet captures the local vector by reference, so it must not outlive this pass of the
    // loop.
    setShareSheet({});
  }
}

// ---------------------------------------------------------------------------------------------
// The milestone rule

TEST_F(ShareRate, TheMilestoneRuleOpensThePromptAtLevelTenAndEveryEightiethLevel) {
  recordPrompts();
  struct Start {
    int level;
    int before;  // "RateUsOneTime" set first; -1 keeps what the previous start left
    bool opens;
    int after;
  };
  // The starts within a group run in order on one stored count, which each opened prompt raises by
  // one. Level 80 opens at counts 0 and 1 but not at 2; level 160 opens at 2 but not at 3; level
  // 10 opens at 0 only. Level 0 is a multiple of 80 as well, yet must not open the prompt.
  const std::vector<std::pair<const char*, std::vector<Start>>> table = {
      {"a fresh install at level 10, then a restart of it", {{10, 0, true, 1}, {10, -1, false, 1}}},
      {"level 80 with 1, level 160 with 2", {{80, 1, true, 2}, {160, 2, true, 3}, {160, -1, false, 3}}},
      {"level 80 with 0: two starts open it, later ones and level 10 do not",
       {{80, 0, true, 1}, {80, -1, true, 2}, {80, -1, false, 2}, {10, -1, false, 2}}},
      {"level 0 and levels off the milestones",
       {{0, 0, false, 0}, {1, 0, false, 0}, {11, 0, false, 0}, {40, 0, false, 0}, {79, 0, false, 0},
        {81, 0, false, 0}, {100, 0, false, 0}, {10, 1, false, 1}}},
  };
  for (const auto& [what, starts] : table) {
    SCOPED_TRACE(what);
    for (const Start& s : starts) {
      SCOPED_TRACE("level " + std::to_string(s.level));
      // Written before the level starts, since the start itself reads the count and may raise it.
      // With -1 the row tests what the previous start stored.
      if (s.before >= 0) prefs().setInt(keys::RateUsOneTime, s.before);
      prompts.clear();
      startLevel(s.level);
      EXPECT_EQ(prompts.size(), s.opens ? 1u : 0u);
      EXPECT_EQ(prefs().getInt(keys::RateUsOneTime), s.after);
    }
  }
  // The prompt as the plugin gets it.
  prefs().setInt(keys::RateUsOneTime, 0);
  startLevel(10);
  ASSERT_EQ(prompts.size(), 1u);
  EXPECT_EQ(prompts[0].title, "Like this game?");
  EXPECT_EQ(prompts[0].message, "Please rate to support future updates!");
  EXPECT_EQ(prompts[0].rateLabel, "Rate app");
  EXPECT_EQ(prompts[0].remindLabel, "Later");
  EXPECT_EQ(prompts[0].declineLabel, "No, thanks");
  EXPECT_EQ(prompts[0].link, kStore);
  // Only level 10's prompt asks for the in-app review as well.
  EXPECT_TRUE(rateMilestone(10, 0).review);
  EXPECT_FALSE(rateMilestone(80, 0).review);
}

// ---------------------------------------------------------------------------------------------
// Answers

TEST_F(ShareRate, RateOpensTheStorePageWhileRemindAndDeclineOnlyLog) {
  recordPrompts();
  startLevel(3);
  // The answers below are raised without a prompt, as level 3 opens none. They are heard only
  // because the level's scene is loaded and has its handler attached.
  ASSERT_NE(engine().findComponent<GameManager>(), nullptr);
  struct Answer {
    MessageState state;
    const char* line;  // nullptr: nothing is logged
    bool opensStore;
  };
  // All seven answers are sent in turn. Only RATED may open a page, and the last four must not
  // even leave a log line.
  for (Answer a : {Answer{MessageState::RATED, "Rate Button pressed", true},
                   Answer{MessageState::REMIND, "Remind Button pressed", false},
                   Answer{MessageState::DECLINED, "Declined Button pressed", false},
                   Answer{MessageState::OK, nullptr, false}, Answer{MessageState::YES, nullptr, false},
                   Answer{MessageState::NO, nullptr, false}, Answer{MessageState::CLOSED, nullptr, false}}) {
    SCOPED_TRACE(static_cast<int>(a.state));
    opened.clear();
    log::Capture capture;
    raiseRatePopupComplete(a.state);
    EXPECT_EQ(opened, a.opensStore ? std::vector<std::string>{kStore} : std::vector<std::string>{});
    if (a.line)
      EXPECT_TRUE(capture.has(a.line));
    else
      EXPECT_TRUE(capture.lines().empty());
    EXPECT_EQ(prefs().getInt(keys::RateUsOneTime), 0) << "answers store nothing";
  }

  // Leaving the level withdraws the play controller's handler: a later answer opens nothing.
  load(scenes::kLevelMenu);
  // A handler left behind would act for a controller that went away with its scene.
  EXPECT_EQ(ratePopupHandlerCount(), 0);
  opened.clear();
  raiseRatePopupComplete(MessageState::RATED);
  EXPECT_TRUE(opened.empty());
}

// No presenter is set here, so the prompt appears as an entity in the scene and is answered by
// tapping its buttons.
TEST_F(ShareRate, TheInGameDialogAtLevelTenAnswersThroughItsButtons) {
  for (auto [buttonName, line, opensStore] :
       {std::tuple{"RateButton", "Rate Button pressed", true}, std::tuple{"RemindButton", "Remind Button pressed", false},
        std::tuple{"DeclineButton", "Declined Button pressed", false}}) {
    SCOPED_TRACE(buttonName);
    // The previous pass raised the count to 1, and level 10 opens its prompt only at 0.
    prefs().setInt(keys::RateUsOneTime, 0);
    opened.clear();
    startLevel(10);
    Entity* dialog = named("RateDialog");
    ASSERT_NE(dialog, nullptr) << "no window: the prompt is a dialog in the game";
    EXPECT_EQ(dialog->findChild("Card")->findChild("Title")->get<Label>()->text(), "Like this game?");
    // Started after the level has loaded, so the line found can only come from the tap.
    log::Capture capture;
    tap(dialog->findChild("Card")->findChild(buttonName));
    EXPECT_TRUE(capture.has(line));
    EXPECT_EQ(opened, opensStore ? std::vector<std::string>{kStore} : std::vector<std::string>{});
    // Looked up again by name, because the old pointer must not be used once the dialog has
    // closed.
    EXPECT_EQ(named("RateDialog"), nullptr) << "the dialog closed";
  }
}

TEST_F(ShareRate, TheDialogKeepsTheStrokeFromTheGameUntilItIsAnswered) {
  startLevel(10);
  ASSERT_NE(named("RateDialog"), nullptr);
  GameManager* gm = engine().findComponent<GameManager>();
  // The same world point from which the sharing test draws its line, so without the dialog a press
  // here would belong to the game.
  Vec2 at = Camera::main()->worldToScreen({-2, 2, 0});
  input().pressPointer(at);
  run().frame();
  EXPECT_FALSE(gm->allowDrawing) << "the press went to the dialog";
  input().releasePointer(at);
  run().frame();
}

TEST_F(ShareRate, EscapeClosesTheDialogOpenedLastWithoutAnAnswer) {
  startLevel(10);
  ASSERT_NE(named("RateDialog"), nullptr);
  // Called directly, since the open rate dialog takes presses meant for the game. This puts the
  // share sheet on top of the rate dialog.
  engine().findComponent<ShareLevel>()->ShareImage();
  run().frame();
  ASSERT_NE(named("ShareSheet"), nullptr);
  log::Capture capture;
  // Three presses in this test go through three layers: the share sheet, then the rate dialog,
  // then the level itself. Each is followed by a frame, so that no press can act on two layers.
  input().pressKey(static_cast<int>(Key::Escape));
  run().frame();
  EXPECT_EQ(named("ShareSheet"), nullptr) << "the sheet, opened last, closes first";
  EXPECT_NE(named("RateDialog"), nullptr) << "one press closes one dialog";
  input().pressKey(static_cast<int>(Key::Escape));
  run().frame();
  EXPECT_EQ(named("RateDialog"), nullptr);
  EXPECT_TRUE(opened.empty());
  EXPECT_TRUE(started.empty());
  EXPECT_FALSE(capture.contains("Button pressed")) << "a dismissed prompt has no answer";
  // The count went up when the prompt opened, so dismissing it changes nothing and the prompt does
  // not return on a restart of level 10.
  EXPECT_EQ(prefs().getInt(keys::RateUsOneTime), 1);
  EXPECT_EQ(engine().activeScene().buildIndex, scenes::kLevelIndex) << "the dialogs closed before going back";
  input().pressKey(static_cast<int>(Key::Escape));
  run().frames(2);
  EXPECT_EQ(engine().activeScene().name, scenes::kLevelMenu) << "with no dialog open Escape goes back";
}

TEST(DesktopDialog, WithoutTheGamesBackKeyEscapeClosesTheDialogOpenedLastByItself) {
  // Clears any hook set by a game that ran earlier in the same process; otherwise Escape could be
  // left to that game's back key.
  setDialogOpenedHook({});
  Engine engine;
  app::installPlatform(engine, headlessPlatform(false));
  Runner run(engine);
  int ran = 0;
  DialogDef def;
  def.name = "First";
  def.buttons.push_back(DialogButton{"Ok", "OK", {0, 0, 1, 1}, [&] { ++ran; }});
  Entity* first = openDialog(engine, def);
  // The definition is used again with only the name changed, so both dialogs carry the same button
  // and share the counter.
  def.name = "Second";
  openDialog(engine, def);
  run.frame();
  input().pressKey(static_cast<int>(Key::Escape));
  run.frame();
  EXPECT_EQ(engine.findIncludingInactive("Second"), nullptr);
  ASSERT_EQ(engine.findIncludingInactive("First"), first);
  Button* ok = first->findChild("Card")->findChild("Ok")->get<Button>();
  // Both clicks come before the next frame, while the button still exists. The second must do
  // nothing because the first has already closed the dialog; the entity is seen to be gone only
  // after the frame.
  ok->click();
  ok->click();
  run.frame();
  EXPECT_EQ(ran, 1) << "the dialog closed at the first click";
  EXPECT_EQ(engine.findIncludingInactive("First"), nullptr);
}

// ---------------------------------------------------------------------------------------------
// The desktop share sheet

TEST_F(ShareRate, TheDesktopSheetHandsThePictureToTheMailComposerViewerAndFolder) {
  startLevel(3);
  const std::filesystem::path file = files::cacheFolder() / "shared img.png";
  struct Choice {
    const char* button;
    std::vector<std::string> argv;
  };
  // Each choice lists the program and its arguments as separate strings, so the spaces in the
  // subject and in the file name need no quoting. An empty list means that the button starts
  // nothing and only closes the sheet.
  for (const Choice& c : {Choice{"EmailButton",
                                 {"xdg-email", "--utf8", "--subject", "Come Play This Game!", "--body", shareText(),
                                  "--attach", file.string()}},
                          Choice{"OpenPictureButton", {"xdg-open", file.string()}},
                          Choice{"OpenFolderButton", {"xdg-open", file.parent_path().string()}},
                          Choice{"CloseButton", {}}}) {
    SCOPED_TRACE(c.button);
    started.clear();
    // Each choice closes the sheet, so every pass has to open it again.
    tap(shareButton());
    Entity* sheet = named("ShareSheet");
    ASSERT_NE(sheet, nullptr);
    Entity* card = sheet->findChild("Card");
    EXPECT_TRUE(card->findChild("Picture")->get<Image>()->texture().valid()) << "the picture is shown";
    EXPECT_EQ(card->findChild("Message")->get<Label>()->text(), shareText());
    tap(card->findChild(c.button));
    EXPECT_EQ(named("ShareSheet"), nullptr);
    if (c.argv.empty())
      EXPECT_TRUE(started.empty());
    else
      EXPECT_EQ(started, std::vector<std::vector<std::string>>{c.argv});
  }
}

TEST(PlatformDevice, OpenPathOpensOnlyExistingAbsoluteFilesAndFolders) {
  TempFolder folder;
  // A shell would split this name at its spaces and run what follows the semicolon. Passed as one
  // argument it is merely an odd file name.
  std::filesystem::path file = folder.path() / "a picture; rm -rf ~.png";
  files::writeText(file, "x");
  std::vector<std::vector<std::string>> started;
  device::setStartProgramHook([&](const std::vector<std::string>& argv) {
    started.push_back(argv);
    return true;
  });
  EXPECT_TRUE(device::openPath(file));
  EXPECT_TRUE(device::openPath(folder.path()));
  EXPECT_EQ(started, (std::vector<std::vector<std::string>>{{"xdg-open", file.string()}, {"xdg-open", folder.path().string()}}))
      << "the path is one argument, read by no shell";
  started.clear();
  log::Capture capture;
  // Three kinds of refusal: a relative path, an absolute one with nothing there, and an empty one.
  // None of them may reach the program starter.
  for (const std::filesystem::path& p : {std::filesystem::path("relative.png"), folder.path() / "missing.png",
                                         std::filesystem::path()})
    EXPECT_FALSE(device::openPath(p)) << p;
  EXPECT_TRUE(started.empty());
  EXPECT_TRUE(capture.contains("device: refused to open"));
  // The hook captures the local list by reference and must be gone before the test returns.
  device::setStartProgramHook({});
}

// ---------------------------------------------------------------------------------------------
// The main menu's buttons

TEST_F(ShareRate, TheMenuRateLikeAndPrivacyButtonsDoTheirJobs) {
  ASSERT_NE(startGame(), nullptr);
  load(scenes::kMainMenu);

  // Like: the social page.
  tap(named("LikeButton"));
  EXPECT_EQ(opened, std::vector<std::string>{kSocial});

  // Privacy and terms: nothing while their pages are not set, the page once they are.
  opened.clear();
  tap(named("PrivacyButton"));
  tap(named("TermsButton"));
  // The fixture sets only the store and social pages, so these two addresses still have their
  // defaults.
  EXPECT_TRUE(opened.empty());
  // Starts from a copy of the current settings, because an override replaces everything and would
  // otherwise lose the store and social pages. The menu is not loaded again: its buttons read the
  // address when tapped.
  Settings s = settings();
  s.privacyPolicyUrl = "https://example.com/privacy";
  s.termsOfServiceUrl = "https://example.com/terms";
  overrideSettings(s);
  tap(named("PrivacyButton"));
  tap(named("TermsButton"));
  EXPECT_EQ(opened, (std::vector<std::string>{"https://example.com/privacy", "https://example.com/terms"}));

  // Rate: the prompt in the game; its rate button opens the store page once and the milestone
  // count stays as it was.
  opened.clear();
  tap(named("RateButton"));
  Entity* dialog = named("RateDialog");
  ASSERT_NE(dialog, nullptr);
  log::Capture capture;
  // The menu and the dialog both have a button of this name, so the dialog's own is searched for
  // under its card.
  tap(dialog->findChild("Card")->findChild("RateButton"));
  EXPECT_TRUE(capture.has("Rate Button pressed"));
  EXPECT_EQ(opened, std::vector<std::string>{kStore});
  // A prompt asked for from the menu does not count as a milestone, so the one at level 10 is
  // still to come.
  EXPECT_EQ(prefs().getInt(keys::RateUsOneTime), 0);
  // An answer to some other prompt is only logged here.
  opened.clear();
  // The menu acted on the answer to its own prompt above. With that prompt answered, another RATED
  // must not open the store page again.
  raiseRatePopupComplete(MessageState::RATED);
  EXPECT_TRUE(opened.empty());
}

}  // namespace
}  // namespace brim::test
