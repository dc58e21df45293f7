// Social login and progress sync, end to end: the whole game headless against brimlet-service
// started by the test, through the menus' login button, the scripted social network and, in two
// tests, the desktop network's own login dialog.
#include <gtest/gtest.h>

#include "level_data/level_database.h"
#include "online_fixture.h"
#include "platform/log.h"
#include "platform/prefs.h"
#include "platform/ui.h"
#include "state/keys.h"
#include "state/star_record.h"
#include "tools/stroke_player.h"

using namespace brim;
using brim::test::OnlineGame;
using brim::test::ServiceProcess;

namespace {

// The text that counts progress exchanges. ServiceProcess::requests() adds a space, so a longer
// path does not match, and counts occurrences in the service's whole log. The numbers are
// therefore running totals for one service process: they span engine restarts and include posts a
// test makes itself with post(). Tests compare them with exact totals, so an extra exchange
// anywhere in a scenario shows up as a mismatch.
const std::string kProgressPost = std::string("POST ") + kPlayerProgressPath;

// Fixture for the sync tests. The usual order is to write the saved progress and login flags
// first, then call startAgainst(), because the start itself already makes an exchange for a player
// with the login flag set and would send whatever is stored by then.
class OnlineSync : public OnlineGame {
 protected:
  // Starts the game against the service and lets the level database check finish.
  void startAgainst(ServiceProcess& service) {
    ASSERT_TRUE(service.ok());
    useService(service.url());
    // Taken before the start so that a second start against the same service waits for a new level
    // database request; the lines logged by earlier starts would otherwise satisfy the wait at
    // once.
    int checks = service.requests("GET /gameservices/brimlet/brimlet.php");
    ASSERT_NE(startGame(), nullptr);
    // settle() also waits until the HTTP client has nothing running, so the reply has been
    // received by then and not merely the request logged.
    ASSERT_TRUE(settle([&] { return service.requests("GET /gameservices/brimlet/brimlet.php") > checks; }));
  }
  // `stars` has one digit per level, level 1 first: "321" means three stars on level 1, two on
  // level 2 and one on level 3.
  void setLocalProgress(int level, int hint, int coin, const std::string& stars) {
    prefs().setInt(keys::CoinState, 1);  // no starting grant over these values
    prefs().setInt(keys::HighestUnlockLevel, level);
    prefs().setInt(keys::HintCount, hint);
    prefs().setInt(keys::Coins, coin);
    prefs().setString(keys::StarCountFB, stars);
    storeStarKeys(stars);  // as the wins that made the string wrote them
  }
  void expectLocalProgress(int level, int hint, int coin, const std::string& stars) {
    EXPECT_EQ(prefs().getInt(keys::HighestUnlockLevel), level);
    EXPECT_EQ(prefs().getInt(keys::HintCount), hint);
    EXPECT_EQ(prefs().getInt(keys::Coins), coin);
    EXPECT_EQ(prefs().getString(keys::StarCountFB), stars);
    ASSERT_NE(DataHandler::Data, nullptr);
    EXPECT_EQ(DataHandler::Data->starCount, stars);
    // Checks the per-level keys against the string, which is zero-based while levels count from 1:
    // in "3322221" the digit at i = 2 is '2', so the key of level 3 must hold 2. Characters other
    // than digits are skipped, and levels past the end of the string are not looked at.
    for (std::size_t i = 0; i < stars.size(); ++i) {
      if (stars[i] >= '0' && stars[i] <= '9') {
        EXPECT_EQ(prefs().getInt(levelStarKey(static_cast<int>(i) + 1)), stars[i] - '0') << "level " << i + 1;
      }
    }
  }
  // Taps the main menu's login button.
  void tapLogin() {
    if (engine().activeScene().name != scenes::kMainMenu) load(scenes::kMainMenu);
    tap(named(kLoginButtonName));
  }
};

TEST_F(OnlineSync, FirstLoginPostsTheLocalProgressAndAdoptsTheServiceRecord) {
  ServiceProcess service;
  ASSERT_TRUE(service.ok());
  // Another device already played under this account: more levels, fewer stars on the first two.
  ASSERT_TRUE(service.post(kPlayerProgressPath,
                           {{"player_id", "1111"}, {"level", "7"}, {"hint", "5"}, {"coin", "300"}, {"stars", "1122221"}}));
  // Chosen so that each side wins somewhere. Against the record posted above, level is max(2, 7) =
  // 7; "33" beats the first two digits of "1122221" and the other five are kept, giving "3322221";
  // hint 1 and coin 80 replace 5 and 300 although they are lower.
  setLocalProgress(2, 1, 80, "33");
  startAgainst(service);
  EXPECT_TRUE(net().initialized);
  EXPECT_EQ(net().activations, 1);
  // The one request is the test's own post above, which the service logs like any other; the
  // login's exchange therefore brings the total to 2.
  EXPECT_EQ(service.requests(kProgressPost), 1) << "no exchange before the first login";

  tapLogin();
  ASSERT_TRUE(net().loginPending());
  EXPECT_EQ(net().permissions, (std::vector<std::string>{"public_profile", "email"}));
  EXPECT_EQ(timeScale(), 0) << "the login screen covers the game";
  net().completeLogin("1111");
  // The scripted network reports the game as shown before it hands over the login result, so time
  // runs again as soon as completeLogin() returns, without a frame in between.
  EXPECT_EQ(timeScale(), 1);
  ASSERT_NE(indicator(), nullptr);
  // Must be checked before settle(), which runs frames until the exchange is over; the same
  // indicator is expected to be hidden after it.
  EXPECT_TRUE(indicator()->activeSelf()) << "the sync indicator shows while the exchange runs";

  ASSERT_TRUE(settle([&] { return service.requests(kProgressPost) == 2; }));
  EXPECT_EQ(prefs().getInt(keys::IsFBLoggedIn), 1);
  EXPECT_EQ(prefs().getString(keys::FBPlayerID), "1111");
  // The service's merge: the higher level, the better digit of each level, hints and coins as posted.
  expectLocalProgress(7, 1, 80, "3322221");
  auto kept = service.progress("1111");
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->level, 7);
  EXPECT_EQ(kept->hint, 1);
  EXPECT_EQ(kept->coin, 80);
  EXPECT_EQ(kept->stars, "3322221");
  EXPECT_FALSE(indicator()->activeSelf());
  EXPECT_EQ(FacebookLogin::Instance->facebookPlayerData->player_id, "1111");
}

TEST_F(OnlineSync, ACancelledLoginChangesNothing) {
  ServiceProcess service;
  setLocalProgress(3, 0, 40, "321");
  startAgainst(service);
  tapLogin();
  net().cancelLogin();
  // Nothing can be waited for when no request is expected, so frames run for a fixed time in which
  // a wrongly made post would reach the service and its log.
  idle();
  EXPECT_EQ(timeScale(), 1);
  EXPECT_FALSE(prefs().hasKey(keys::IsFBLoggedIn));
  EXPECT_FALSE(prefs().hasKey(keys::FBPlayerID));
  EXPECT_EQ(service.requests(kProgressPost), 0);
  expectLocalProgress(3, 0, 40, "321");
}

TEST_F(OnlineSync, LevelMenuLoadsExchangeOnlyForAPlayerWhoLoggedInBefore) {
  for (bool loggedInBefore : {false, true}) {
    SCOPED_TRACE(loggedInBefore ? "flag set" : "flag absent");
    ServiceProcess service;
    // Both passes share one test body, so stored values and the engine from the first pass have to
    // go before the second; the service is new in each pass, with an empty log and database.
    prefs().deleteAll();
    newEngine();
    setLocalProgress(4, 2, 120, "3213");
    if (loggedInBefore) {
      prefs().setInt(keys::IsFBLoggedIn, 1);
      prefs().setString(keys::FBPlayerID, "2222");
    }
    startAgainst(service);
    // With the flag absent the expected count is 0, which already holds at the first frame; the
    // idle() in the loop below is what gives an unwanted post time to arrive.
    ASSERT_TRUE(settle([&] { return service.requests(kProgressPost) == (loggedInBefore ? 1 : 0); }));
    for (int visit = 1; visit <= 2; ++visit) {
      load(scenes::kLevelMenu);
      if (loggedInBefore) {
        // One exchange from the start plus one for each level menu visit: 2 after the first, 3
        // after the second. The return to the main menu between the visits must add none, or the
        // exact count would be missed.
        ASSERT_TRUE(settle([&] { return service.requests(kProgressPost) == 1 + visit; }));
      } else {
        idle();
        EXPECT_EQ(service.requests(kProgressPost), 0);
      }
      load(scenes::kMainMenu);
    }
    EXPECT_EQ(service.progress("2222").has_value(), loggedInBefore);
    expectLocalProgress(4, 2, 120, "3213");
  }
}

TEST_F(OnlineSync, AStartWithTheFlagAndAStoredIdButNoLiveLoginSendsTheStoredId) {
  ServiceProcess service;
  setLocalProgress(5, 3, 250, "33312");
  prefs().setInt(keys::IsFBLoggedIn, 1);
  prefs().setString(keys::FBPlayerID, "3333");
  startAgainst(service);
  // The network has no user, so the id that reaches the service can only come from the stored
  // FBPlayerID.
  ASSERT_FALSE(net().isLoggedIn());
  ASSERT_TRUE(settle([&] { return service.progress("3333").has_value(); }));
  auto kept = service.progress("3333");
  EXPECT_EQ(kept->level, 5);
  EXPECT_EQ(kept->hint, 3);
  EXPECT_EQ(kept->coin, 250);
  EXPECT_EQ(kept->stars, "33312");
  expectLocalProgress(5, 3, 250, "33312");
}

TEST_F(OnlineSync, AWonLevelUploadsOnlyWhileTheLoginIsLive) {
  for (bool live : {true, false}) {
    SCOPED_TRACE(live ? "live login" : "flag only");
    ServiceProcess service;
    prefs().deleteAll();
    newEngine();
    prefs().setInt(keys::IsFBLoggedIn, 1);
    prefs().setString(keys::FBPlayerID, "4444");
    // Sets the user directly instead of going through a login: isLoggedIn() depends only on this
    // string, and no login callback runs that could start an exchange of its own.
    net().user = live ? "4444" : "";
    startAgainst(service);
    ASSERT_TRUE(settle([&] { return service.requests(kProgressPost) == 1; }));  // the start's exchange

    DataHandler::Data->currentLevel = 1;
    load(scenes::kLevelIndex);
    std::vector<Vec2> hint = levelHintPoints(DataHandler::Data->jsonStr, 1);
    StrokePlayer player(run());
    PlayResult result = player.play(hint);
    ASSERT_EQ(result.outcome, "won") << result.json();
    if (live) {
      ASSERT_TRUE(settle([&] { return service.requests(kProgressPost) == 2; }));
      auto kept = service.progress("4444");
      ASSERT_TRUE(kept);
      EXPECT_EQ(kept->level, 1);
      EXPECT_EQ(kept->stars, std::to_string(result.stars));
    } else {
      idle();
      EXPECT_EQ(service.requests(kProgressPost), 1) << "no upload at a win without a live login";
      // The record exists because the start's exchange created it before the win; level 0 shows
      // that the win was not sent.
      EXPECT_EQ(service.progress("4444")->level, 0);
    }
    // Holds in both passes: the win is recorded locally whether or not it is uploaded.
    EXPECT_EQ(prefs().getString(keys::StarCountFB), std::to_string(result.stars));
  }
}

TEST_F(OnlineSync, ASecondAccountKeepsTheFirstIdButSendsItsOwnWhileLive) {
  ServiceProcess service;
  setLocalProgress(2, 0, 60, "22");
  startAgainst(service);
  tapLogin();
  net().completeLogin("5555");
  ASSERT_TRUE(settle([&] { return service.requests(kProgressPost) == 1; }));
  FacebookLogin::Instance->LogoutFb();
  EXPECT_FALSE(FacebookLogin::Instance->IsFbLoggedIn());

  tapLogin();
  net().completeLogin("6666");
  ASSERT_TRUE(settle([&] { return service.requests(kProgressPost) == 2; }));
  // The stored id is written by the first account only, while the live login's id decides what is
  // sent: 6666 gets its own record although 5555 stays remembered.
  EXPECT_EQ(prefs().getString(keys::FBPlayerID), "5555");
  EXPECT_TRUE(service.progress("6666").has_value());

  // After logging out, exchanges go on under the remembered first account.
  FacebookLogin::Instance->LogoutFb();
  load(scenes::kLevelMenu);
  ASSERT_TRUE(settle([&] { return service.requests(kProgressPost) == 3; }));
  EXPECT_EQ(FacebookLogin::Instance->facebookPlayerData->player_id, "5555");
}

TEST_F(OnlineSync, SendDatatoServerOnAFreshInstallSendsNothing) {
  ServiceProcess service;
  startAgainst(service);
  ASSERT_NE(FacebookLogin::Instance, nullptr);
  FacebookLogin::Instance->SendDatatoServer();
  idle();
  EXPECT_EQ(service.requests(kProgressPost), 0);
  // Not even a record to send was put together, as opposed to one that was built and then held
  // back.
  EXPECT_FALSE(FacebookLogin::Instance->facebookPlayerData.has_value());
}

TEST_F(OnlineSync, OneLoginObjectForTheWholeRun) {
  ServiceProcess service;
  startAgainst(service);
  FacebookLogin* first = FacebookLogin::Instance;
  ASSERT_NE(first, nullptr);
  // A second copy (another start scene's) discards itself.
  engine().create("FacebookLogin")->add<FacebookLogin>();
  load(scenes::kLevelMenu);
  load(scenes::kMainMenu);
  EXPECT_EQ(FacebookLogin::Instance, first);
  // Looked at after two scene loads, so it also shows that the first object outlives the scene it
  // started in.
  EXPECT_EQ(engine().findComponents<FacebookLogin>().size(), 1u);
}

TEST_F(OnlineSync, TheReferenceServiceRefusingThePostOrGoneLeavesTheProgress) {
  auto service = std::make_unique<ServiceProcess>();
  setLocalProgress(6, 4, 90, "3210");
  prefs().setInt(keys::IsFBLoggedIn, 1);
  prefs().setString(keys::FBPlayerID, "");  // a stored id the service refuses
  // Has to exist before the start, since the refusal is logged during the start's exchange.
  log::Capture capture;
  startAgainst(*service);
  ASSERT_TRUE(settle([&] { return capture.contains("GetData: HTTP/1.1 400"); }));
  expectLocalProgress(6, 4, 90, "3210");

  // The service goes away: the next exchange finds nobody listening.
  prefs().setString(keys::FBPlayerID, "8888");
  service.reset();
  // Drops the 400 line of the first half; it would otherwise satisfy the wait below and break the
  // check that no HTTP status was logged this time.
  capture.clear();
  load(scenes::kLevelMenu);
  ASSERT_TRUE(settle([&] { return capture.contains(kGetDataLog); }));
  EXPECT_FALSE(capture.contains("GetData: HTTP/"));
  expectLocalProgress(6, 4, 90, "3210");
  ASSERT_NE(indicator(), nullptr);
  EXPECT_FALSE(indicator()->activeSelf());
}

// The level list on screen when the service's record arrives shows that record at once: the
// tiles were drawn from the local progress, and the player should not have to leave and come back.
TEST_F(OnlineSync, TheLevelListOnScreenShowsTheAdoptedProgress) {
  brim::test::FaultyService service;
  // Another device won four levels; the reply waits until the list has drawn its tiles.
  service.reply(kPlayerProgressPath,
                {200, R"({"player_id":"5555","level":4,"hint":0,"coin":50,"stars":"3321","status":"Fetched Successfully"})",
                 true});
  setLocalProgress(1, 0, 50, "3");
  prefs().setInt(keys::IsFBLoggedIn, 1);
  prefs().setString(keys::FBPlayerID, "5555");
  useService(service.url());
  ASSERT_NE(startGame(), nullptr);
  // Loaded while the reply is still held. settle() cannot be used before release(), because it
  // needs the HTTP client to be idle and the stalled request keeps it busy.
  load(scenes::kLevelMenu);
  auto tile = [&](int n) { return named("LevelContainer")->findChild(std::to_string(n)); };
  auto starsShown = [&](int n) {
    int shown = 0;
    for (Entity* s : tile(n)->child(1)->children()) shown += s->activeSelf() ? 1 : 0;
    return shown;
  };
  ASSERT_NE(tile(6), nullptr);
  // With level 1 as the highest won, the list opens one level beyond it: 2 can be tapped, 3
  // cannot.
  ASSERT_TRUE(tile(2)->get<Button>()->interactable());
  ASSERT_FALSE(tile(3)->get<Button>()->interactable()) << "drawn from the local progress";

  // Wakes the held handlers and leaves the service released, so a further post to this path is
  // answered without a stall.
  service.release();
  ASSERT_TRUE(settle([&] { return prefs().getString(keys::StarCountFB) == "3321"; }));
  struct Expect {
    int level;
    bool open;
    int stars;
  };
  // The adopted record has level 4 and "3321": levels 1 to 4 show 3, 3, 2 and 1 stars, level 5 is
  // open but has none yet, and level 6 stays closed.
  for (Expect e : {Expect{1, true, 3}, Expect{2, true, 3}, Expect{3, true, 2}, Expect{4, true, 1},
                   Expect{5, true, 0}, Expect{6, false, 0}}) {
    SCOPED_TRACE("level " + std::to_string(e.level));
    EXPECT_EQ(tile(e.level)->get<Button>()->interactable(), e.open);
    EXPECT_EQ(starsShown(e.level), e.stars);
  }
  EXPECT_EQ(engine().activeScene().name, scenes::kLevelMenu) << "the list stays where the player is";
}

// The desktop network's own dialog: the account name typed there becomes the stable user id.
class DesktopLogin : public OnlineSync {
 protected:
  // The base class installs the scripted network first; passing nullptr then puts the desktop
  // network in its place. net() still refers to the replaced one, so tests of this class go
  // through the dialog and social::network() instead.
  void SetUp() override {
    OnlineSync::SetUp();
    social::installNetwork(nullptr);
  }
  Entity* dialog() { return engine().find(social::kLoginDialogName); }
};

TEST_F(DesktopLogin, TheAccountNameBecomesAStableUserId) {
  ServiceProcess service;
  startAgainst(service);
  tapLogin();
  ASSERT_NE(dialog(), nullptr);
  EXPECT_EQ(timeScale(), 0);
  Entity* go = named("ContinueButton");
  EXPECT_FALSE(go->get<Button>()->interactable()) << "no account name yet";
  TextField* field = named("AccountField")->get<TextField>();
  ASSERT_NE(field, nullptr);
  EXPECT_TRUE(field->focused());
  field->insert("  Ada Lovelace ");
  EXPECT_TRUE(go->get<Button>()->interactable());
  tap(go);
  EXPECT_EQ(dialog(), nullptr);
  EXPECT_EQ(timeScale(), 1);
  ASSERT_TRUE(settle([&] { return service.requests(kProgressPost) == 1; }));
  // Typed as "  Ada Lovelace " and compared with the id of "ada lovelace": outer spaces and letter
  // case must not make a different account.
  std::string id = social::desktopUserId("ada lovelace");
  EXPECT_EQ(prefs().getString(keys::FBPlayerID), id);
  EXPECT_TRUE(service.progress(id).has_value());
  EXPECT_TRUE(FacebookLogin::Instance->IsFbLoggedIn());
  EXPECT_EQ(named(kLoginButtonName)->findChild("Text")->get<Label>()->text(), "LOG OUT");
}

TEST_F(DesktopLogin, CancelClosesTheDialogWithoutALogin) {
  ServiceProcess service;
  startAgainst(service);
  tapLogin();
  named("AccountField")->get<TextField>()->insert("Grace");
  tap(named("CancelButton"));
  EXPECT_EQ(dialog(), nullptr);
  EXPECT_EQ(timeScale(), 1);
  idle();
  EXPECT_FALSE(FacebookLogin::Instance->IsFbLoggedIn());
  EXPECT_FALSE(prefs().hasKey(keys::IsFBLoggedIn));
  EXPECT_EQ(service.requests(kProgressPost), 0);
}

TEST_F(DesktopLogin, EscapeCancelsTheLoginAndLeavesTheMenuAlone) {
  ServiceProcess service;
  startAgainst(service);
  tapLogin();
  ASSERT_NE(dialog(), nullptr);
  input().pressKey(static_cast<int>(Key::Escape));
  run().frames(2);
  EXPECT_EQ(dialog(), nullptr);
  EXPECT_EQ(timeScale(), 1);
  EXPECT_FALSE(FacebookLogin::Instance->IsFbLoggedIn());
  EXPECT_EQ(engine().activeScene().name, scenes::kMainMenu);
  // The quit dialog may be absent or present but hidden; either is accepted, as long as it is not
  // showing.
  Entity* quit = named("QuitDialog");
  EXPECT_TRUE(!quit || !quit->activeInHierarchy()) << "the press went to the login dialog only";
}

// Like the SDK's kept access token, a login stays live at the next start until the player logs out.
TEST_F(DesktopLogin, TheLoginStaysLiveAtTheNextStartUntilLogOut) {
  ServiceProcess service;
  startAgainst(service);
  tapLogin();
  named("AccountField")->get<TextField>()->insert("Ada");
  tap(named("ContinueButton"));
  ASSERT_TRUE(settle([&] { return service.requests(kProgressPost) == 1; }));
  const std::string id = social::desktopUserId("Ada");

  // The next start: a new network, as a new process has.
  social::installNetwork(nullptr);
  // The preferences are deliberately kept here, so the login flag and player id carry over to the
  // new engine. The service also keeps running, which is why its count goes on to 2.
  newEngine();
  startAgainst(service);
  ASSERT_TRUE(settle([&] { return service.requests(kProgressPost) == 2; }));
  EXPECT_TRUE(FacebookLogin::Instance->IsFbLoggedIn());
  EXPECT_EQ(social::network().userId(), id);
  // Reads the login button's caption, going to the main menu first if needed, with two frames for
  // the label to be brought up to date.
  auto caption = [&] {
    if (engine().activeScene().name != scenes::kMainMenu) load(scenes::kMainMenu);
    run().frames(2);
    Entity* button = named(kLoginButtonName);
    return button ? button->findChild("Text")->get<Label>()->text() : std::string("(no button)");
  };
  EXPECT_EQ(caption(), "LOG OUT");

  // The button logs out; the start after that has no live login (the stored flag still syncs).
  tap(named(kLoginButtonName));
  run().frames(2);
  EXPECT_FALSE(FacebookLogin::Instance->IsFbLoggedIn());
  EXPECT_EQ(caption(), "LOG IN");
  social::installNetwork(nullptr);
  newEngine();
  startAgainst(service);
  // Logging out ends only the live login. The stored flag and id remain, so this start still makes
  // the third exchange while the button offers LOG IN.
  ASSERT_TRUE(settle([&] { return service.requests(kProgressPost) == 3; }));
  EXPECT_FALSE(FacebookLogin::Instance->IsFbLoggedIn());
  EXPECT_EQ(caption(), "LOG IN");
}

TEST(DesktopUserId, SameNameSameIdAndOnlyUsableNames) {
  std::string ada = social::desktopUserId("Ada");
  EXPECT_EQ(ada.size(), 16u);
  EXPECT_EQ(ada.find_first_not_of("0123456789"), std::string::npos);
  EXPECT_EQ(social::desktopUserId(" ada  "), ada);
  EXPECT_EQ(social::desktopUserId("ADA"), ada);
  EXPECT_NE(social::desktopUserId("Ada2"), ada);
  // An unusable name gives an empty id: nothing but spaces, characters such as a semicolon, line
  // break, angle bracket or at sign, or too long a name, here 33 characters. Underscore, hyphen,
  // dot and digits are accepted, as the last check shows.
  for (const char* bad : {"", "   ", "a;b", "x\ny", "<script>", "name@host", "123456789012345678901234567890123"})
    EXPECT_EQ(social::desktopUserId(bad), "") << bad;
  EXPECT_FALSE(social::desktopUserId("Grace_Hopper-1.0").empty());
}

}  // namespace
