// The payout address upload in the "RewardPanel" scene: the address check that enables the send
// button, the replies "1", "-1", "1\n" and an error, and the reward gate after an accepted upload.
// Against brimlet-service started by the test, and a loopback service for replies it never gives.
#include <gtest/gtest.h>

#include "online/server_data.h"
#include "online_fixture.h"
#include "platform/prefs.h"
#include "progress/button_manager.h"
#include "state/keys.h"

using namespace brim;
using brim::test::FaultyService;
using brim::test::OnlineGame;
using brim::test::ServiceProcess;

namespace {

TEST(PayoutAddressCheck, OnlyThePieceBetweenTheFirstTwoAtSignsCounts) {
  struct Case {
    const char* text;
    bool enabled;
  };
  for (Case c : {Case{"a@b.c", true}, Case{"ada.lovelace@example.org", true}, Case{"a@b.c@x", true},
                 Case{"a@b.c.d", true}, Case{"a@bb.c.", true}, Case{"", false}, Case{"@b.c", false},
                 Case{"a@.c", false}, Case{"a@b.", false}, Case{"a@b..c", false}, Case{"a@bc", false},
                 Case{"abc", false}, Case{"a@@b.c", false}, Case{"a@b@c.d", false}, Case{"a.b@c", false}})
    EXPECT_EQ(ServerData::CheckEmailAddress(c.text), c.enabled) << '"' << c.text << '"';
}

class PayoutUpload : public OnlineGame {
 protected:
  void openPanel(const std::string& url) {
    useService(url);
    ASSERT_NE(startGame(), nullptr);
    load(scenes::kRewardPanel);
    ASSERT_NE(engine().findComponent<ServerData>(), nullptr);
  }
  void type(const std::string& address) {
    named("EmailInput")->get<TextField>()->setText(address);
    run().frame();
  }
  Entity* send() { return named("SendButton"); }
  bool shown(const char* panel) { return named(panel)->activeSelf(); }
  // Sends what is typed and waits for the outcome (the send button back).
  void sendAndWait() {
    ASSERT_TRUE(send()->get<Button>()->interactable());
    tap(send());
    ASSERT_FALSE(send()->activeSelf());
    ASSERT_TRUE(settle([&] { return send()->activeSelf(); }));
  }
};

TEST_F(PayoutUpload, TheSendButtonFollowsTheTypedAddressEveryFrame) {
  ServiceProcess service;
  openPanel(service.url());
  for (auto [text, enabled] : {std::pair{"", false}, std::pair{"a@b", false}, std::pair{"a@b.c", true},
                               std::pair{"@b.c", false}, std::pair{"a@b.c@more", true}}) {
    type(text);
    EXPECT_EQ(send()->get<Button>()->interactable(), enabled) << text;
  }
}

TEST_F(PayoutUpload, AcceptedThenRefusedByTheService) {
  ServiceProcess service;
  ASSERT_TRUE(service.ok());
  openPanel(service.url());
  type("ada@example.org");
  sendAndWait();
  EXPECT_TRUE(shown("EmailSentPanel"));
  EXPECT_FALSE(shown("EmailRequestPanel"));
  EXPECT_FALSE(shown("EmailFailed"));
  EXPECT_EQ(prefs().getInt(keys::RewardsRequestSent), 1);

  // The same device again (another scene load): the service says the request is already there.
  load(scenes::kRewardPanel);
  type("grace@example.org");
  sendAndWait();
  EXPECT_TRUE(shown("EmailFailed"));
  EXPECT_FALSE(shown("EmailSentPanel"));
  EXPECT_FALSE(shown("EmailRequestPanel"));
  // Escape leads back to the request (as TRY AGAIN does), with the button there.
  input().pressKey(static_cast<int>(Key::Escape));
  run().frames(2);
  EXPECT_EQ(engine().activeScene().name, scenes::kRewardPanel) << "Escape closed the failure, not the scene";
  EXPECT_TRUE(shown("EmailRequestPanel"));
  EXPECT_FALSE(shown("EmailFailed"));
  EXPECT_TRUE(send()->activeSelf());
}

TEST_F(PayoutUpload, AnAddressTheServiceCannotUseIsRefused) {
  ServiceProcess service;
  openPanel(service.url());
  // Passes the panel's check, but the service wants one at sign and a real host name.
  type("ada@exa mple.org@x");
  sendAndWait();
  EXPECT_TRUE(shown("EmailFailed"));
  EXPECT_FALSE(prefs().hasKey(keys::RewardsRequestSent));
  tap(named("TryAgainButton"));
  EXPECT_TRUE(shown("EmailRequestPanel"));
  EXPECT_FALSE(shown("EmailFailed"));
}

TEST_F(PayoutUpload, RepliesOtherThanOneAndMinusOne) {
  struct Case {
    const char* name;
    FaultyService::Reply reply;
    bool fieldCleared;
  };
  for (const Case& c : {Case{"\"1\" and a line break", {200, "1\n"}, true}, Case{"\" 1\"", {200, " 1"}, true},
                        Case{"an error status", {503, "1"}, false}}) {
    SCOPED_TRACE(c.name);
    FaultyService service;
    service.reply(kUserPath, c.reply);
    prefs().deleteAll();
    newEngine();
    openPanel(service.url());
    type("ada@example.org");
    sendAndWait();
    EXPECT_FALSE(prefs().hasKey(keys::RewardsRequestSent));
    EXPECT_TRUE(shown("EmailRequestPanel"));
    EXPECT_FALSE(shown("EmailSentPanel"));
    EXPECT_FALSE(shown("EmailFailed"));
    EXPECT_EQ(named("EmailInput")->get<TextField>()->text(), c.fieldCleared ? "" : "ada@example.org");
  }
}

TEST_F(PayoutUpload, AfterAnAcceptedUploadTheLastLevelLeadsToTheLevelList) {
  ServiceProcess service({"--reward-available"});
  ASSERT_TRUE(service.ok());
  useService(service.url());
  DataHandler* d = startGame();
  ASSERT_NE(d, nullptr);
  ASSERT_TRUE(settle([&] { return service.requests("GET /gameservices/brimlet/brimlet.php") == 1; }));
  ASSERT_TRUE(d->IsLimitedRewardAvailable);
  for (int n = 1; n <= d->maxLevel; ++n) prefs().setInt(levelStarKey(n), 3);

  // The level list's commands stand in for the level-complete panel's (the same ButtonManager).
  auto nextAfterLastLevel = [&] {
    d->currentLevel = d->maxLevel;
    load(scenes::kLevelMenu);
    ButtonManager* bm = engine().findComponent<ButtonManager>();
    EXPECT_NE(bm, nullptr);
    if (bm) bm->NextLevel();
    run().frames(2);
    return engine().activeScene().name;
  };
  ASSERT_EQ(nextAfterLastLevel(), scenes::kRewardPanel);
  type("ada@example.org");
  sendAndWait();
  ASSERT_TRUE(prefs().hasKey(keys::RewardsRequestSent));
  EXPECT_EQ(nextAfterLastLevel(), scenes::kLevelMenu);
}

}  // namespace
