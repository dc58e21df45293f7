// The online features against a service that fails: a refused connection, 404, 500, a garbage
// body, a truncated JSON reply, a reply that stalls until the client gives up, and replies that
// are well-formed but not a success. The progress exchange and the payout upload each leave the store and the in-memory
// state as they were, write their fixed log line, and put the screen back (the sync indicator
// hidden, the send button shown again).
#include <gtest/gtest.h>

#include "online/server_data.h"
#include "online_fixture.h"
#include "platform/device.h"
#include "platform/log.h"
#include "platform/prefs.h"
#include "state/keys.h"

using namespace brim;
using brim::test::FaultyService;
using brim::test::OnlineGame;
using brim::test::RefusingPort;

namespace {

// One misbehaviour of the service.
struct Fault {
  const char* name;
  bool refused = false;
  FaultyService::Reply reply{};
  const char* progressLog = "";  ///< the exchange's log line (a prefix)
  const char* uploadLog = "";    ///< the upload's log line (a prefix)
};

const std::string kSuccessBody =
    R"({"player_id":"7","level":9,"hint":9,"coin":999,"stars":"333333333","status":"Updated Successfully"})";

std::vector<Fault> faults() {
  return {
      {"refused connection", true, {}, kGetDataLog, "ServerData: the address could not be sent: no reply"},
      {"404", false, {404, "not here"}, "GetData: HTTP/1.1 404", "ServerData: the address could not be sent: HTTP status 404"},
      {"500", false, {500, "boom"}, "GetData: HTTP/1.1 500", "ServerData: the address could not be sent: HTTP status 500"},
      {"garbage body", false, {200, "<html>\n\x01 oops</html>"}, kGetDataUnusableLog,
       "Updated Data : <html>\\x0a\\x01 oops</html>"},
      {"truncated JSON", false, {200, kSuccessBody.substr(0, 40)}, kGetDataUnusableLog, "Updated Data : {\"player_id\""},
      {"status in other letter case", false, {200, R"({"level":9,"hint":9,"coin":9,"stars":"3","status":"updated successfully"})"},
       kGetDataRefusedLog, "Updated Data : {\"level\""},
      {"success without the record", false, {200, R"({"status":"Fetched Successfully"})"}, kGetDataUnusableLog,
       "Updated Data : {\"status\""},
      {"JSON of the wrong shape", false, {200, R"(["Updated Successfully"])"}, kGetDataUnusableLog, "Updated Data : ["},
      // The client stops a transfer that stalls (a second here, see SetUp).
      {"stalled reply", false, {200, kSuccessBody, true}, "GetData: Transfer stalled",
       "ServerData: the address could not be sent: no reply"},
  };
}

class OnlineFaults : public OnlineGame {
 protected:
  // Points the game at the fault's service (the faulty one, or a port that refuses).
  std::string serviceFor(const Fault& f) { return f.refused ? refusing_.url() : service_->url(); }

  void SetUp() override {
    OnlineGame::SetUp();
    HttpClient::shared().setLimits(HttpLimits{.stallSeconds = 1});
  }
  void TearDown() override {
    HttpClient::shared().setLimits(HttpLimits{});
    OnlineGame::TearDown();
  }

  // Runs frames until the request arrived; for a stall, checks that nothing moved while the reply
  // is held, and leaves the client to stop the transfer.
  void deliver(const Fault& f, const std::string& path, const std::function<void()>& unchanged) {
    if (f.refused) return;
    if (!f.reply.stall) {
      ASSERT_TRUE(settle([&] { return service_->hits(path) > 0; }));
      return;
    }
    for (int i = 0; i < 5000 && service_->stalled() == 0; ++i) {
      run().frame();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_GT(service_->stalled(), 0);
    idle(300);
    unchanged();
  }

  // A new game on a wiped store, and a new service.
  void fresh() {
    service_ = std::make_unique<FaultyService>();
    prefs().deleteAll();
    net().user.clear();  // a fresh install has no live login
    newEngine();
  }

  std::unique_ptr<FaultyService> service_ = std::make_unique<FaultyService>();
  RefusingPort refusing_;
};

TEST_F(OnlineFaults, TheProgressExchangeKeepsTheLocalProgress) {
  for (const Fault& f : faults()) {
    SCOPED_TRACE(f.name);
    fresh();
    service_->reply(kPlayerProgressPath, f.reply);
    useService(serviceFor(f));
    prefs().setInt(keys::CoinState, 1);
    prefs().setInt(keys::HighestUnlockLevel, 3);
    prefs().setInt(keys::HintCount, 2);
    prefs().setInt(keys::Coins, 140);
    prefs().setString(keys::StarCountFB, "321");
    ASSERT_NE(startGame(), nullptr);
    load(scenes::kMainMenu);

    log::Capture capture;
    tap(named(kLoginButtonName));
    net().completeLogin("7");
    ASSERT_NE(indicator(), nullptr);
    EXPECT_TRUE(indicator()->activeSelf());
    auto unchanged = [&] {
      EXPECT_EQ(prefs().getInt(keys::HighestUnlockLevel), 3);
      EXPECT_EQ(prefs().getInt(keys::HintCount), 2);
      EXPECT_EQ(prefs().getInt(keys::Coins), 140);
      EXPECT_EQ(prefs().getString(keys::StarCountFB), "321");
      EXPECT_EQ(DataHandler::Data->starCount, "321");
    };
    deliver(f, kPlayerProgressPath, unchanged);
    ASSERT_TRUE(settle([&] { return capture.contains(f.progressLog); })) << "no line " << f.progressLog;
    unchanged();
    if (!f.refused) {
      EXPECT_EQ(service_->hits(kPlayerProgressPath), 1);
    }
    ASSERT_NE(indicator(), nullptr);
    EXPECT_FALSE(indicator()->activeSelf());
    // Nothing of the reply's text reaches the log.
    if (!f.reply.body.empty()) {
      EXPECT_FALSE(capture.contains(f.reply.body));
    }
  }
}

TEST_F(OnlineFaults, ThePayoutUploadShowsTheSendButtonAgain) {
  for (const Fault& f : faults()) {
    SCOPED_TRACE(f.name);
    fresh();
    service_->reply(kUserPath, f.reply);
    useService(serviceFor(f));
    ASSERT_NE(startGame(), nullptr);
    load(scenes::kRewardPanel);
    auto* server = engine().findComponent<ServerData>();
    ASSERT_NE(server, nullptr);
    TextField* field = named("EmailInput")->get<TextField>();
    field->setText("ada@example.org");
    run().frame();
    Entity* send = named("SendButton");
    ASSERT_TRUE(send->get<Button>()->interactable());

    log::Capture capture;
    tap(send);
    EXPECT_FALSE(send->activeSelf()) << "hidden while the upload runs";
    auto unchanged = [&] {
      EXPECT_FALSE(prefs().hasKey(keys::RewardsRequestSent));
      EXPECT_TRUE(named("EmailRequestPanel")->activeSelf());
      EXPECT_FALSE(named("EmailSentPanel")->activeSelf());
      EXPECT_FALSE(named("EmailFailed")->activeSelf());
    };
    deliver(f, kUserPath, unchanged);
    ASSERT_TRUE(settle([&] { return send->activeSelf(); })) << "the send button stays hidden";
    EXPECT_TRUE(capture.contains(f.uploadLog)) << "no line " << f.uploadLog;
    unchanged();
    // An unexpected reply clears the typed address; a failed request keeps it for another try.
    bool replied = !f.refused && !f.reply.stall && f.reply.status < 400;
    EXPECT_EQ(field->text(), replied ? "" : "ada@example.org");
  }
}

TEST_F(OnlineFaults, FormFieldsArriveUrlEncoded) {
  useService(service_->url());
  service_->reply(kUserPath, {200, "-1"});
  ASSERT_NE(startGame(), nullptr);
  load(scenes::kRewardPanel);
  named("EmailInput")->get<TextField>()->setText("a+b&c=d%@example.org");
  run().frame();
  tap(named("SendButton"));
  ASSERT_TRUE(settle([&] { return service_->hits(kUserPath) == 1; }));
  auto form = service_->form(kUserPath);
  ASSERT_EQ(form.size(), 2u);
  EXPECT_EQ(form[1], (std::pair<std::string, std::string>{"paypalid", "a+b&c=d%@example.org"}));
  EXPECT_EQ(form[0], (std::pair<std::string, std::string>{"deviceid", device::uniqueId()}));
  // In the order the service expects, every reserved character escaped.
  EXPECT_EQ(service_->body(kUserPath), "paypalid=a%2Bb%26c%3Dd%25%40example.org&deviceid=" + device::uniqueId());
}

}  // namespace
