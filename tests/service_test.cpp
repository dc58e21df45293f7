// brimlet-service, the reference game service, as the game and other devices reach it: its help,
// the level database routes (also a level update that the game downloads), the progress merge
// rule, the payout address rules, and the requests it refuses.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "level_data/data_handler.h"
#include "online/server_data.h"
#include "online_fixture.h"
#include "platform/prefs.h"
#include "state/keys.h"

using namespace brim;
using brim::test::OnlineGame;
using brim::test::ServiceProcess;

namespace {

// Runs the command through the shell and gathers what it prints to standard output. If the pipe
// cannot be opened, exitCode keeps the caller's value, so callers should set it to something
// telling first. Error output is gathered only when the command itself redirects it, as with 2>&1.
std::string runForOutput(const std::string& command, int* exitCode) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  std::size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  // The loop above has read to end of file, so the child cannot be stuck on a full pipe while
  // pclose waits for it. A child ended by a signal has no exit status and is reported as -1.
  int status = pclose(p);
  *exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return out;
}

// Each call uses a new client, and a service that stops answering fails after five seconds instead
// of hanging the test. The result is empty when no response came, so it must be tested before use
// unless a failed connection is ruled out.
httplib::Result get(const ServiceProcess& s, const std::string& path) {
  httplib::Client client(s.url());
  client.set_read_timeout(5);
  return client.Get(path.c_str());
}

TEST(Service, HelpNamesItsOptions) {
  int rc = -1;
  std::string help = runForOutput(std::string(BRIMLET_SERVICE_BINARY) + " --help", &rc);
  EXPECT_EQ(rc, 0);
  for (const char* option : {"--port", "--data", "--levels", "--levels-version", "--reward-available", "127.0.0.1"})
    EXPECT_NE(help.find(option), std::string::npos) << option;
  // 70000 lies above 65535, the highest TCP port. rc still holds the 0 of the help run, so a
  // command that could not be started would fail the check too.
  runForOutput(std::string(BRIMLET_SERVICE_BINARY) + " --port 70000 2>&1", &rc);
  EXPECT_NE(rc, 0) << "a port out of range is refused";
}

TEST(Service, ServesTheLevelDatabaseItsVersionAndTheRewardCheck) {
  ServiceProcess plain;
  ASSERT_TRUE(plain.ok());
  auto version = get(plain, kVersionPath);
  ASSERT_TRUE(version);
  EXPECT_EQ(version->status, 200);
  EXPECT_EQ(version->body.size(), 16u);
  auto db = get(plain, kDatabasePath);
  ASSERT_TRUE(db);
  // Read as raw bytes: the stream is binary and istreambuf_iterator skips no white space, so the
  // comparison covers the whole file exactly.
  std::ifstream builtIn(std::string(BRIMLET_ASSET_DIR) + "/Resources/AllLevel_Databse.json", std::ios::binary);
  EXPECT_EQ(db->body, std::string(std::istreambuf_iterator<char>(builtIn), {}));
  EXPECT_EQ(get(plain, kRewardCheckPath)->body, "0");

  // A second service with both options set runs beside the first, so each answer can be compared
  // with the one given without them.
  ServiceProcess offering({"--reward-available", "--levels-version", "v7"});
  ASSERT_TRUE(offering.ok());
  EXPECT_EQ(get(offering, kRewardCheckPath)->body, "1");
  EXPECT_EQ(get(offering, kVersionPath)->body, "v7");
  EXPECT_EQ(get(offering, "/gameservices/brimlet/nothing.php")->status, 404);
}

// A level update end to end: a database dropped into the service's data folder is a new version,
// which the game downloads, saves and plays at its next start.
class ServiceLevels : public OnlineGame {};

TEST_F(ServiceLevels, ANewDatabaseInTheDataFolderReachesTheGame) {
  ServiceProcess service;
  ASSERT_TRUE(service.ok());
  std::string three = test::simpleDatabase(3);
  // The temporary stream closes at the end of this statement, so the file is complete before the
  // service is asked for its version below.
  std::ofstream(service.dataDir() / "AllLevel_Databse.json", std::ios::binary) << three;
  std::string version = get(service, kVersionPath)->body;

  useService(service.url());
  DataHandler* d = startGame();
  ASSERT_NE(d, nullptr);
  // The download runs while frames go by, so the test waits for the saved version number before it
  // looks at the levels. Checking at once could still find the built-in database.
  ASSERT_TRUE(settle([&] { return prefs().getString(keys::JsonVersionNo) == version; }));
  EXPECT_EQ(d->maxLevel, 3);
  EXPECT_EQ(d->jsonStr, three);

  // The next start finds the same version and plays the saved copy without downloading again.
  int downloads = service.requests(std::string("GET ") + kDatabasePath);
  newEngine();
  d = startGame();
  // Waiting for the second of these requests gives the new start time to talk to the service.
  // Without the wait, the download count below could be compared before a download had a chance to
  // begin.
  ASSERT_TRUE(settle([&] { return service.requests("GET /gameservices/brimlet/brimlet.php") == 2; }));
  EXPECT_EQ(d->maxLevel, 3);
  EXPECT_EQ(service.requests(std::string("GET ") + kDatabasePath), downloads);
}

// The form fields as text, exactly as they go over the wire. The player id is left out because the
// steps all post for player 42.
struct Post {
  const char* level;
  const char* hint;
  const char* coin;
  const char* stars;
};

TEST(Service, ProgressKeepsTheBestLevelAndStarsAndTakesHintsAndCoinsAsPosted) {
  ServiceProcess s;
  ASSERT_TRUE(s.ok());
  struct Step {
    Post post;
    const char* status;
    int level, hint, coin;
    const char* stars;
  };
  // The steps build on one stored record, so their order matters. Stars merge digit by digit,
  // keeping the higher: stored 321 with posted 13303 gives 3, 3, 3, then the new 0 and 3, hence
  // 33303. Hints and coins are replaced even when lower, and the status says Updated only if the
  // record changed.
  const Step steps[] = {
      {{"3", "1", "50", "321"}, "Updated Successfully", 3, 1, 50, "321"},
      {{"3", "1", "50", "321"}, "Fetched Successfully", 3, 1, 50, "321"},   // nothing new
      {{"1", "0", "20", "1"}, "Updated Successfully", 3, 0, 20, "321"},     // a reinstall: spent coins count
      {{"5", "0", "20", "13303"}, "Updated Successfully", 5, 0, 20, "33303"},
      {{"0", "0", "20", ""}, "Fetched Successfully", 5, 0, 20, "33303"},
  };
  for (const Step& step : steps) {
    auto r = s.post(kPlayerProgressPath, {{"player_id", "42"}, {"level", step.post.level}, {"hint", step.post.hint},
                                          {"coin", step.post.coin}, {"stars", step.post.stars}});
    ASSERT_TRUE(r);
    ASSERT_EQ(r->status, 200) << r->body;
    bool complete = false;
    auto reply = readPlayerDataReply(r->body, &complete);
    ASSERT_TRUE(reply && complete) << r->body;
    EXPECT_EQ(reply->status, step.status);
    EXPECT_EQ(reply->player_id, "42");
    EXPECT_EQ(reply->level, step.level);
    EXPECT_EQ(reply->hint, step.hint);
    EXPECT_EQ(reply->coin, step.coin);
    EXPECT_EQ(reply->stars, step.stars);
  }
  EXPECT_FALSE(s.progress("43").has_value()) << "records are per player";
}

TEST(Service, RefusesBadProgressPostsAndKeepsTheRecord) {
  ServiceProcess s;
  ASSERT_TRUE(s.ok());
  // The good record that the refused posts below must leave alone; it is read back at the end.
  ASSERT_EQ(s.post(kPlayerProgressPath, {{"player_id", "9"}, {"level", "4"}, {"hint", "2"}, {"coin", "70"}, {"stars", "3333"}})
                ->status,
            200);
  struct Bad {
    const char* why;
    httplib::Params form;
  };
  // Each row spoils one thing in an otherwise acceptable form. 4294967296 is 2 to the 32nd and
  // would wrap to 0 in 32 bits. A missing stars field is refused, while an empty one is valid, as
  // the last step of the progress test shows.
  const Bad bad[] = {
      {"no player id", {{"level", "1"}, {"hint", "0"}, {"coin", "0"}, {"stars", ""}}},
      {"quote in the id", {{"player_id", "9' OR '1'='1"}, {"level", "1"}, {"hint", "0"}, {"coin", "0"}, {"stars", ""}}},
      {"negative coins", {{"player_id", "9"}, {"level", "1"}, {"hint", "0"}, {"coin", "-5"}, {"stars", ""}}},
      {"level not a number", {{"player_id", "9"}, {"level", "1; DROP TABLE player_progress"}, {"hint", "0"},
                              {"coin", "0"}, {"stars", ""}}},
      {"coins beyond 32 bits", {{"player_id", "9"}, {"level", "1"}, {"hint", "0"}, {"coin", "4294967296"}, {"stars", ""}}},
      {"a star digit above 3", {{"player_id", "9"}, {"level", "1"}, {"hint", "0"}, {"coin", "0"}, {"stars", "34"}}},
      {"no stars", {{"player_id", "9"}, {"level", "1"}, {"hint", "0"}, {"coin", "0"}}},
  };
  for (const Bad& b : bad) {
    auto r = s.post(kPlayerProgressPath, b.form);
    ASSERT_TRUE(r) << b.why;
    EXPECT_EQ(r->status, 400) << b.why;
  }
  httplib::Client client(s.url());
  client.set_read_timeout(5);
  auto json = client.Post(kPlayerProgressPath, R"({"player_id":"9"})", "application/json");
  ASSERT_TRUE(json);
  EXPECT_EQ(json->status, 415);
  // A server may refuse a large body by closing the connection while the client is still sending,
  // so no response at all counts as a refusal, like status 413.
  auto big = client.Post(kPlayerProgressPath, std::string(200000, 'a'), "application/x-www-form-urlencoded");
  EXPECT_TRUE(!big || big->status == 413);
  // With two player ids the record meant is ambiguous, so the post is refused rather than one id
  // being picked.
  auto twice = client.Post(kPlayerProgressPath, "player_id=9&player_id=8&level=1&hint=0&coin=0&stars=",
                           "application/x-www-form-urlencoded");
  ASSERT_TRUE(twice);
  EXPECT_EQ(twice->status, 400);

  auto kept = s.progress("9");
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->level, 4);
  EXPECT_EQ(kept->coin, 70);
  EXPECT_EQ(kept->stars, "3333");
}

TEST(Service, PayoutAddressesAreAcceptedOncePerAddressAndDevice) {
  ServiceProcess s;
  ASSERT_TRUE(s.ok());
  struct Case {
    const char* address;
    const char* device;
    const char* reply;
  };
  // Order matters, since an accepted row uses up both its address and its device. Refused rows use
  // up neither: dev2 fails in the second row and succeeds in the fourth, and dev3 succeeds after
  // four bad addresses.
  const Case cases[] = {
      {"ada@example.org", "dev1", "1"},
      {"ADA@Example.org", "dev2", "-1"},   // the same address, in other letters
      {"grace@example.org", "dev1", "-1"}, // a device that already sent one
      {"grace@example.org", "dev2", "1"},
      {"a@b.c@x", "dev3", "-1"},
      {"a b@example.org", "dev3", "-1"},
      {"x@localhost", "dev3", "-1"},
      {"x@-bad.org", "dev3", "-1"},
      {"x'--@example.org", "dev3", "1"},  // odd but valid: stored verbatim through a bound parameter
  };
  for (const Case& c : cases) {
    auto r = s.post(kUserPath, {{"paypalid", c.address}, {"deviceid", c.device}});
    ASSERT_TRUE(r) << c.address;
    // A refused address still gets status 200; only the body, 1 or -1, tells the outcome. Status
    // 400 is for a missing or malformed field, as in the two posts after the loop.
    EXPECT_EQ(r->status, 200) << c.address;
    EXPECT_EQ(r->body, c.reply) << c.address;
  }
  EXPECT_EQ(s.post(kUserPath, {{"paypalid", "z@example.org"}})->status, 400);
  EXPECT_EQ(s.post(kUserPath, {{"paypalid", "z@example.org"}, {"deviceid", "d e v"}})->status, 400);
}

}  // namespace
