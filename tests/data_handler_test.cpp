// The data holder against a loopback game service: the update check, the database download and
// its refusal of broken documents, the reward availability check, the unlock-all task, the wipe,
// first-instance-wins, and which database a start adopts (saved download, built-in, none).
#include <gtest/gtest.h>
#include <httplib.h>

#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "level_data/data_handler.h"
#include "level_data/level_database.h"
#include "platform/audio.h"
#include "platform/engine.h"
#include "platform/files.h"
#include "platform/http.h"
#include "platform/log.h"
#include "platform/loop.h"
#include "platform/prefs.h"
#include "platform/settings.h"
#include "state/keys.h"
#include "fuzz/corpus.h"
#include "stall_server.h"
#include "child_status.h"
#include "temp_folder.h"

using namespace brim;
namespace fs = std::filesystem;

namespace {

// Drives the HTTP client once per frame, as the game loop does.
class HttpPump : public Subsystem {
 public:
  // Requests move forward only when polled, so a request started by the holder needs further
  // frames to run before its reply can arrive.
  void pollEvents(Engine&) override { HttpClient::shared().poll(); }
};

// The game service on 127.0.0.1 with an ephemeral port; replies are set per path.
class GameService {
 public:
  // The defaults matter: a path that was given no reply answers status 200 with an empty body, not
  // an error.
  struct Reply {
    int status = 200;
    std::string body;
  };

  // The port is bound before the listening thread starts, so url() is known early, and the
  // constructor returns once the server runs, so a test can send its first request straight away.
  GameService() {
    for (const char* path : {kVersionPath, kDatabasePath, kRewardCheckPath})
      server_.Get(path, [this](const httplib::Request& req, httplib::Response& res) {
        // The handler runs on the server's own threads while the test reads counts and swaps
        // replies, so both maps are touched under this lock.
        std::lock_guard lock(m_);
        ++hits_[req.path];
        // Indexing creates a default entry for a path without a reply. The copy is taken under the
        // lock, so a reply() during the request cannot change it halfway.
        Reply r = replies_[req.path];
        res.status = r.status;
        res.set_content(r.body, "text/plain");
      });
    server_.set_keep_alive_max_count(1);  // no idle connection holds up stop()
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // Stopping comes first because it makes the listening call return; joining before that would
  // wait forever.
  ~GameService() {
    server_.stop();
    thread_.join();
  }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }
  // May be called while the server is running: the next request for the path gets the new reply,
  // which is how a test mends a broken database between two checks.
  void reply(const std::string& path, int status, std::string body) {
    std::lock_guard lock(m_);
    replies_[path] = {status, std::move(body)};
  }
  int hits(const std::string& path) {
    std::lock_guard lock(m_);
    return hits_[path];
  }
  // Counts requests since the service was built, for the three registered paths together. The
  // count is not reset, so tests that check several times pass a running total to settle().
  int totalHits() {
    std::lock_guard lock(m_);
    int n = 0;
    for (auto& [p, c] : hits_) n += c;
    return n;
  }

 private:
  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
  std::mutex m_;
  std::map<std::string, Reply> replies_;
  std::map<std::string, int> hits_;
};

// Builds a database text through the program's own writer. Levels differ by their index, so
// database(2) holds glass positions (0, -3) and (1, -3), and texts for different counts differ.
// Tests can therefore tell by text or by level count which database was adopted.
std::string database(int levels) {
  AllLevelData db;
  for (int i = 0; i < levels; ++i) {
    LevelData l;
    l.glassPos = {float(i), -3};
    l.levelHint = {{0, 0}, {1, float(i)}};
    db.levelInfo.push_back(l);
  }
  return writeLevelDatabase(db);
}

// The settings in effect: only the game service address differs from the defaults.
void setServiceUrl(const std::string& url) {
  Settings s;
  s.gameServiceUrl = url;
  overrideSettings(s);
}

class DataHandlerTest : public testing::Test {
 protected:
  void SetUp() override {
    files::setDataFolder(dir_ / "data");
    reopenPrefs();
    // The expected built-in text and level count are read from the shipped resource instead of
    // being written into the tests, so they follow the resource when levels are added.
    builtIn_ = files::loadTextResource(kLevelDatabaseResource).value_or("");
    builtInLevels_ = static_cast<int>(parseLevelDatabase(builtIn_).value_or(AllLevelData{}).levelInfo.size());
    // With no built-in levels, a comparison against the built-in count could pass by accident with
    // a holder that offers nothing, so the test stops here.
    ASSERT_GT(builtInLevels_, 0);
    setServiceUrl("");
    newEngine();
  }
  // The runner refers to the engine and therefore goes first; the settings are put back after both
  // are gone, so no holder sees the change.
  void TearDown() override {
    runner_.reset();
    engine_.reset();
    resetSettings();
    reopenPrefs();
    files::resetFolders();
  }

  // Acts as a program restart within one test: the holder goes with its engine, while the saved
  // file and the preferences stay. Tests that need an empty start clear those themselves.
  void newEngine() {
    runner_.reset();
    // Assigning alone would build the new engine before destroying the old one, so two would exist
    // for a moment. The explicit reset keeps them apart.
    engine_.reset();
    engine_ = std::make_unique<Engine>();
    engine_->renderingEnabled = false;
    engine_->addSubsystem(std::make_unique<HttpPump>());
    runner_ = std::make_unique<Runner>(*engine_);
  }

  // A data holder with its scene settings applied before its creation step.
  DataHandler* addHolder(bool deletePrefs = false, bool unlockAll = false) {
    // The fields are set between adding the component and endBuild(), so the creation step already
    // sees them. That step has run when this returns; the start step waits for the first frame.
    engine_->beginBuild();
    auto* h = engine_->create("DataHandler")->add<DataHandler>();
    h->deletePrefs = deletePrefs;
    h->unlockAll = unlockAll;
    engine_->endBuild();
    return h;
  }

  // Starts a holder against the service (the start runs the update check) and lets it finish.
  DataHandler* startOnline(GameService& service, bool unlockAll = false, int expectedRequests = 1) {
    setServiceUrl(service.url());
    DataHandler* h = addHolder(false, unlockAll);
    // The reward address is set after creation but before the first frame, in time for the check
    // that the start step sets off.
    h->urlCheck = service.url() + kRewardCheckPath;
    settle(service, expectedRequests);
    return h;
  }

  // Runs frames until the service saw `requests` requests and none is still running, then a few
  // more so that the tasks finish and one-a-frame work is done.
  void settle(GameService& service, int requests) {
    // The deadline turns a request that never comes into a failed test instead of an endless loop.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Covers the time after the reply has arrived while the holder is still checking the database.
    // The pointer is tested first because there may be no holder.
    auto checking = [] { return DataHandler::Data && DataHandler::Data->downloadPending(); };
    do {
      runner_->frame();
      // No one condition is enough. Before the first request nothing is active, so the count is
      // needed; and the service counts a request before its reply has reached the client, so the
      // idle test is needed too.
      if (service.totalHits() >= requests && HttpClient::shared().active() == 0 && !checking()) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    } while (std::chrono::steady_clock::now() < deadline);
    // A failed ASSERT leaves this helper only, and the calling test goes on. Extra requests pass
    // here, so tests check the exact hits per path themselves.
    ASSERT_GE(service.totalHits(), requests) << "the service did not see the expected requests";
    // Unlock-all writes one key a frame: leave it time for every level of the largest database.
    runner_->frames(builtInLevels_ + 30);
  }

  // The spelling has to stay as it is: the holder saves its download under this very name.
  std::string savedPath() const { return (dir_ / "data" / "AllLevel_Databse.json").string(); }
  void writeSaved(const std::string& text) {
    fs::create_directories(dir_ / "data");
    std::ofstream(savedPath(), std::ios::binary) << text;
  }
  // Looks at 50 or more levels, beyond the small test databases, so a key written past the last
  // level shows up: with 3 levels, a stray fourth key would give 4.
  int unlockedCount() {
    int n = 0;
    for (int i = 1; i <= std::max(50, builtInLevels_); ++i) n += prefs().getInt(levelUnlockKey(i)) == 1;
    return n;
  }

  test::TempFolder temp_{"brim-data"};
  // Initialised from temp_, so it must stay declared after it.
  const fs::path dir_ = temp_.path();
  std::string builtIn_;
  int builtInLevels_ = 0;
  std::unique_ptr<Engine> engine_;
  // Declared after the engine so that it is destroyed before it, even when a test ends early.
  std::unique_ptr<Runner> runner_;
};

TEST_F(DataHandlerTest, NewVersionIsDownloadedSavedAndRecorded) {
  GameService service;
  std::string three = database(3);
  service.reply(kVersionPath, 200, "v2");
  service.reply(kDatabasePath, 200, three);
  service.reply(kRewardCheckPath, 200, "1");
  // Three requests are expected: the version, the database because "v2" differs from the absent
  // version, and then the reward check.
  DataHandler* h = startOnline(service, /*unlockAll=*/true, 3);
  EXPECT_EQ(service.hits(kVersionPath), 1);
  EXPECT_EQ(service.hits(kDatabasePath), 1);
  EXPECT_EQ(service.hits(kRewardCheckPath), 1);
  EXPECT_EQ(h->jsonStr, three);
  EXPECT_EQ(h->maxLevel, 3);
  EXPECT_EQ(files::readText(savedPath()).value_or(""), three);
  EXPECT_EQ(prefs().getString(keys::JsonVersionNo), "v2");
  EXPECT_TRUE(h->IsLimitedRewardAvailable);
  // Unlocking follows the downloaded count of 3, not the larger or smaller built-in one, so it
  // must run after the new database is adopted.
  EXPECT_EQ(unlockedCount(), 3);
}

TEST_F(DataHandlerTest, VersionComparisonIsExact) {
  struct Case {
    const char* stored;
    const char* reply;
    bool downloads;
  };
  const Case cases[] = {
      {"", "v1", true},      // first run: any version differs from the empty text
      {"", "", false},       // an empty reply equals the absent version
      {"v2", "v2", false},
      {"v2", "v2\n", true},  // a trailing line break is a new version
      {"v2", "V2", true},    // case-sensitive
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("stored \"") + c.stored + "\", reply \"" + c.reply + "\"");
    // The holder of the previous case goes before the preferences are cleared, so it cannot write
    // into the next case.
    newEngine();
    prefs().deleteAll();
    if (*c.stored) writeSaved(database(4));  // a stored version always comes with its saved file
    else fs::remove(savedPath());
    prefs().setString(keys::JsonVersionNo, c.stored);
    GameService service;
    service.reply(kVersionPath, 200, c.reply);
    // The level count tells the source: 2 for the download, 4 for the saved file, and the built-in
    // count when neither was used.
    service.reply(kDatabasePath, 200, database(2));
    service.reply(kRewardCheckPath, 200, "1");
    // An equal version skips the database request, which leaves the version and the reward check,
    // so 2 requests instead of 3.
    DataHandler* h = startOnline(service, /*unlockAll=*/true, c.downloads ? 3 : 2);
    EXPECT_EQ(service.hits(kDatabasePath), c.downloads ? 1 : 0);
    EXPECT_EQ(service.hits(kRewardCheckPath), 1) << "the reward check runs on both paths";
    EXPECT_EQ(h->maxLevel, c.downloads ? 2 : (*c.stored ? 4 : builtInLevels_));
    // The reply is recorded as received, without trimming: after "v2\n" the stored version
    // includes the line break.
    EXPECT_EQ(prefs().getString(keys::JsonVersionNo), c.downloads ? c.reply : c.stored);
    EXPECT_EQ(unlockedCount(), h->maxLevel) << "unlock-all runs on both paths";
    EXPECT_TRUE(h->IsLimitedRewardAvailable);
  }
}

TEST_F(DataHandlerTest, FailedVersionRequestUnlocksAndLogsTheError) {
  GameService service;
  service.reply(kVersionPath, 500, "oops");
  log::Capture capture;
  setServiceUrl(service.url());
  // Built by hand because the reward flag must be set to true before the check starts; with its
  // default, an untouched value could not be told from one reset to false.
  engine_->beginBuild();
  DataHandler* h = engine_->create("DataHandler")->add<DataHandler>();
  h->unlockAll = true;
  h->IsLimitedRewardAvailable = true;
  engine_->endBuild();
  settle(service, 1);
  EXPECT_TRUE(capture.has("HTTP/1.1 500 Internal Server Error")) << "the error text is the whole line";
  // A failed version request still leads to unlock-all, over the levels already held. A failed
  // download does not, as the test for it shows.
  EXPECT_EQ(unlockedCount(), builtInLevels_);
  EXPECT_EQ(service.hits(kDatabasePath), 0);
  EXPECT_EQ(service.hits(kRewardCheckPath), 0);
  EXPECT_TRUE(h->IsLimitedRewardAvailable) << "no reward check ran, so the value stays";
  EXPECT_EQ(h->jsonStr, builtIn_);
}

TEST_F(DataHandlerTest, UnreachableServiceIsLoggedAndChangesNothing) {
  std::string url;
  {
    // The inner block closes the service again, so its port was really in use a moment ago and a
    // connection to it is now refused.
    GameService gone;  // a port that nothing listens on any more
    url = gone.url();
  }
  log::Capture capture;
  setServiceUrl(url);
  DataHandler* h = addHolder(false, /*unlockAll=*/false);
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // There is no service to count requests, so the first log line is the sign that the attempt has
  // ended.
  while (capture.lines().empty() && std::chrono::steady_clock::now() < deadline) {
    runner_->frame();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // Exactly one line is required, and the ASSERT also keeps the indexing below from reading an
  // empty list.
  ASSERT_EQ(capture.lines().size(), 1u);
  EXPECT_EQ(capture.lines()[0].level, log::Level::Warning);
  EXPECT_FALSE(capture.lines()[0].text.empty());
  EXPECT_EQ(h->maxLevel, builtInLevels_);
  EXPECT_FALSE(prefs().hasKey(levelUnlockKey(1)));
}

TEST_F(DataHandlerTest, FailedDownloadChangesNothing) {
  GameService service;
  service.reply(kVersionPath, 200, "v9");
  service.reply(kDatabasePath, 404, "");
  service.reply(kRewardCheckPath, 200, "1");
  log::Capture capture;
  // Two requests: the version and the failed download. The check ends there, so neither the reward
  // check nor the unlocking follows, although unlockAll is on.
  DataHandler* h = startOnline(service, /*unlockAll=*/true, 2);
  EXPECT_TRUE(capture.has("HTTP/1.1 404 Not Found"));
  EXPECT_EQ(h->jsonStr, builtIn_);
  EXPECT_EQ(h->maxLevel, builtInLevels_);
  EXPECT_FALSE(fs::exists(savedPath()));
  // Since "v9" is not recorded, it still differs from the stored version at a later check.
  EXPECT_FALSE(prefs().hasKey(keys::JsonVersionNo));
  EXPECT_EQ(service.hits(kRewardCheckPath), 0);
  EXPECT_FALSE(h->IsLimitedRewardAvailable);
  EXPECT_EQ(unlockedCount(), 0);
}

// A service that accepts and then never answers (the version request, or the database download
// after a new version was announced) no longer leaves the check pending: the stalled transfer
// ends with its log line and nothing changes.
TEST_F(DataHandlerTest, StalledServiceEndsTheCheckAndChangesNothing) {
  // The client is shared beyond this test, so its limits are kept here and put back at the end.
  // The loop uses EXPECT and not ASSERT, so a failed check does not skip that.
  const HttpLimits saved = HttpClient::shared().limits();
  // A transfer slower than 1 byte per second for 1 second now ends as stalled, which keeps the
  // test short.
  HttpClient::shared().setLimits({.connectSeconds = 15, .stallBytesPerSecond = 1, .stallSeconds = 1});
  for (bool versionAnswered : {false, true}) {
    SCOPED_TRACE(versionAnswered ? "the download stalls" : "the version request stalls");
    std::map<std::string, std::string> replies;
    // Paths in the map are answered. With an empty map the version request stalls; with the
    // version present the check gets as far as the download, which then stalls.
    if (versionAnswered) replies[kVersionPath] = "v9";
    test::StallServer silent(replies);
    log::Capture capture;
    setServiceUrl(silent.url());
    DataHandler* h = addHolder();
    h->urlCheck = silent.url() + kRewardCheckPath;
    const std::string stalledPath = versionAnswered ? kDatabasePath : kVersionPath;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!capture.has(std::string(kHttpStalledLog) + silent.url() + stalledPath) &&
           std::chrono::steady_clock::now() < deadline) {
      runner_->frame();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // The client logs the stall first; the extra frames let the holder's task resume, write its
    // own line and finish.
    runner_->frames(3);
    EXPECT_TRUE(capture.has(std::string(kHttpStalledLog) + silent.url() + stalledPath));
    EXPECT_TRUE(capture.contains("Transfer stalled"));  // the holder's own line with the error
    EXPECT_FALSE(h->downloadPending());
    EXPECT_EQ(HttpClient::shared().active(), 0u);
    // One connection when the version request stalls, two when the version was answered and the
    // download followed.
    EXPECT_EQ(silent.accepted(), versionAnswered ? 2 : 1);
    EXPECT_EQ(h->jsonStr, builtIn_);
    EXPECT_EQ(h->maxLevel, builtInLevels_);
    EXPECT_FALSE(fs::exists(savedPath()));
    EXPECT_FALSE(prefs().hasKey(keys::JsonVersionNo));
    EXPECT_FALSE(h->IsLimitedRewardAvailable);
    // Drops the holder while its server still exists, so the next round starts without one.
    newEngine();
  }
  HttpClient::shared().setLimits(saved);
}

TEST_F(DataHandlerTest, BrokenDownloadIsRefusedAndTriedAgainLater) {
  // The bodies fail in different ways: not JSON at all, valid JSON without levels, text cut off in
  // the middle, a field of the wrong type, and an empty reply.
  const char* broken[] = {
      "<html>502 Bad Gateway</html>",
      R"({"levelInfo":[]})",
      R"({"levelInfo":[{"tap":{"pos":{"x":1,"y":)",
      R"({"levelInfo":[{"allObjects":[{"objType":"two"}]}]})",
      "",
  };
  for (const char* body : broken) {
    SCOPED_TRACE(body);
    newEngine();
    prefs().deleteAll();
    std::string old = database(4);
    // A saved file and version differing from both the built-in and the download make it visible
    // that the holder keeps what it had, and does not fall back to the built-in.
    writeSaved(old);
    prefs().setString(keys::JsonVersionNo, "v1");
    GameService service;
    service.reply(kVersionPath, 200, "v2");
    service.reply(kDatabasePath, 200, body);
    service.reply(kRewardCheckPath, 200, "1");
    log::Capture capture;
    // Two requests, because a refused database ends the check before the reward request.
    DataHandler* h = startOnline(service, /*unlockAll=*/true, 2);
    EXPECT_TRUE(capture.contains(kDownloadRefusedLog));
    EXPECT_EQ(h->jsonStr, old);
    EXPECT_EQ(h->maxLevel, 4);
    EXPECT_EQ(files::readText(savedPath()).value_or(""), old);
    EXPECT_EQ(prefs().getString(keys::JsonVersionNo), "v1");
    EXPECT_EQ(service.hits(kRewardCheckPath), 0);
    EXPECT_EQ(unlockedCount(), 0);

    // The version is still new to us, so the next check downloads the mended database.
    std::string fixed = database(6);
    service.reply(kDatabasePath, 200, fixed);
    h->startTask(h->CheckForjson());
    // The count goes on from the first check: 2 requests there, plus version, database and reward
    // now, gives 5.
    settle(service, 5);
    EXPECT_EQ(h->maxLevel, 6);
    EXPECT_EQ(files::readText(savedPath()).value_or(""), fixed);
    EXPECT_EQ(prefs().getString(keys::JsonVersionNo), "v2");
  }
}

TEST_F(DataHandlerTest, RewardCheckNeedsExactlyOne) {
  struct Case {
    int status;
    const char* body;
    bool available;
  };
  const Case cases[] = {{200, "1", true},  {200, "1\n", false}, {200, " 1", false},
                        {200, "0", false}, {200, "", false},    {500, "1", false},
                        {404, "1", false}};
  GameService service;
  // The service address is still empty from SetUp, so the start sends no update check and the
  // service counts reward requests alone.
  DataHandler* h = addHolder();
  runner_->frame();
  h->urlCheck = service.url() + kRewardCheckPath;
  int requests = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.status) + " \"" + c.body + "\"");
    service.reply(kRewardCheckPath, c.status, c.body);
    // Set to the opposite of the expected value, so the check has to write both true and false; a
    // check that did nothing would fail every case.
    h->IsLimitedRewardAvailable = !c.available;
    h->startTask(h->CheckUrlResponse());
    // The service keeps counting across the cases, so each one waits for one request more than the
    // last.
    settle(service, ++requests);
    EXPECT_EQ(h->IsLimitedRewardAvailable, c.available);
  }
}

TEST_F(DataHandlerTest, RestartAdoptsTheSavedDownload) {
  std::string seven = database(7);
  {
    GameService service;
    service.reply(kVersionPath, 200, "v3");
    service.reply(kDatabasePath, 200, seven);
    service.reply(kRewardCheckPath, 200, "0");
    // The reward reply "0" is still a request, so three are expected here as well.
    startOnline(service, false, 3);
  }
  // Next run, offline.
  newEngine();
  // Reopened along with the new engine, as a real restart would open the store again.
  reopenPrefs();
  setServiceUrl("");
  DataHandler* h = addHolder();
  runner_->frame();
  EXPECT_EQ(h->jsonStr, seven);
  EXPECT_EQ(h->maxLevel, 7);
  EXPECT_EQ(prefs().getString(keys::JsonVersionNo), "v3");

  // Next run again, online with the same version: nothing is downloaded and the levels stay.
  newEngine();
  GameService service;
  // The database path gets no reply on purpose. A request for it would still be counted, so the
  // zero hits below prove that it was not asked for.
  service.reply(kVersionPath, 200, "v3");
  service.reply(kRewardCheckPath, 200, "1");
  h = startOnline(service, false, 2);
  EXPECT_EQ(service.hits(kDatabasePath), 0);
  EXPECT_EQ(h->maxLevel, 7);
}

TEST_F(DataHandlerTest, UnusableSavedFileFallsBackAndForgetsItsVersion) {
  writeSaved(R"({"levelInfo":[{"glassPos":)");
  prefs().setString(keys::JsonVersionNo, "v3");
  log::Capture capture;
  DataHandler* h = addHolder();
  runner_->frame();
  EXPECT_TRUE(capture.contains(kSavedBrokenLog));
  EXPECT_EQ(h->jsonStr, builtIn_);
  EXPECT_EQ(h->maxLevel, builtInLevels_);
  // If "v3" stayed recorded, a service still at "v3" would compare equal, the download would be
  // skipped, and the player would be left with the built-in levels.
  EXPECT_EQ(prefs().getString(keys::JsonVersionNo), "") << "so that the next check downloads again";
}

// Databases that parse but hold values Box2D asserts on, and replies too large to take: refused
// with the fixed line, nothing saved or recorded, and the version still new for a later check.
TEST_F(DataHandlerTest, HostileDownloadIsRefusedBeforeItIsSaved) {
  // Each entry is a name for the trace and a body to serve. The corpus texts are read up front so
  // that the loop treats them like the oversized one.
  std::vector<std::pair<std::string, std::string>> hostile;
  for (const char* name : {"tap-x-3.4e38.json", "triangle-scale-1e30.json", "line-rotator-scale-1e10.json"})
    hostile.push_back({name, test::corpusText(test::corpusFolder("level_database") / name)});
  std::string huge = database(2);
  // Pads to exactly 16777217 bytes with the cap at 16777216. Trailing spaces keep the JSON valid,
  // so size is the one reason left to refuse it.
  huge.append(kMaxDatabaseBytes + 1 - huge.size(), ' ');  // valid JSON, one byte over the cap
  hostile.push_back({"oversized", huge});
  for (const auto& [what, body] : hostile) {
    SCOPED_TRACE(what);
    // An empty body is refused too, but for another reason, which would hide a corpus file that
    // was not read.
    ASSERT_FALSE(body.empty());
    newEngine();
    prefs().deleteAll();
    std::string old = database(4);
    writeSaved(old);
    prefs().setString(keys::JsonVersionNo, "v1");
    GameService service;
    service.reply(kVersionPath, 200, "v2");
    service.reply(kDatabasePath, 200, body);
    service.reply(kRewardCheckPath, 200, "1");
    log::Capture capture;
    DataHandler* h = startOnline(service, /*unlockAll=*/false, 2);
    runner_->frames(5);  // the check runs on a worker; its answer comes back within frames
    // The oversized reply is stopped by the size limit with its own error. The others arrive whole
    // and are refused by the range check, which names the level, counted from 1.
    if (what == "oversized") EXPECT_TRUE(capture.has("Reply too large"));
    else EXPECT_TRUE(capture.contains(std::string(kDownloadRefusedLog) + "level 1: "));
    EXPECT_EQ(h->jsonStr, old);
    EXPECT_EQ(h->maxLevel, 4);
    EXPECT_EQ(files::readText(savedPath()).value_or(""), old);
    EXPECT_EQ(prefs().getString(keys::JsonVersionNo), "v1");
  }
}

using test::exitStatusWithin;

// A saved copy that is out of range, not a regular file or too large: the built-in database is
// used, the recorded version forgotten, one fixed line logged, and nothing waits on a pipe.
TEST_F(DataHandlerTest, SavedCopyOutsideRangesOrNotAFileGivesTheBuiltIn) {
  // `make` puts the unusable thing at the saved path; it gets the path because a pipe, a folder
  // and a resized file are each made differently.
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> make;
    const char* why;  // the end of the log line
  };
  const Case cases[] = {
      {"crash input", [this](const fs::path&) { writeSaved(test::corpusText(test::corpusFolder("level_database") / "tap-x-3.4e38.json")); },
       "level 1: tap.pos.x is 3.4e+38, outside -100 to 100"},
      {"named pipe", [](const fs::path& p) { ::mkfifo(p.c_str(), 0600); }, "it is not a regular file"},
      {"folder", [](const fs::path& p) { fs::create_directories(p); }, "it is not a regular file"},
      {"oversized", [](const fs::path& p) {
         // The file has to exist before it can be resized, and the temporary stream is closed at
         // the end of this statement. Growing it by resizing avoids writing 16 MB.
         std::ofstream(p).put(' ');
         fs::resize_file(p, kMaxDatabaseBytes + 1);
       },
       "it is 16777217 bytes long, more than 16777216"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    newEngine();
    // The previous case may have left a folder or a pipe at this path, and making the next item
    // needs the path free.
    fs::remove_all(savedPath());
    fs::create_directories(dir_ / "data");
    c.make(savedPath());
    prefs().setString(keys::JsonVersionNo, "v3");
    // The start runs in a child because opening a pipe without a writer could block for good;
    // after 20 seconds the child is killed and the result is -1. A crash gives -3. Checks return
    // numbers, since a gtest failure recorded in the child would not reach this process.
    int status = exitStatusWithin(20, [&] {
      // Changes the child's copy of the log state; the parent's output is unaffected.
      log::setStderr(false);
      log::Capture capture;
      DataHandler* h = addHolder();
      runner_->frame();
      if (!capture.has(std::string(kSavedBrokenLog) + c.why)) return 10;
      if (h->jsonStr != builtIn_ || h->maxLevel != builtInLevels_) return 11;
      if (!prefs().getString(keys::JsonVersionNo).empty()) return 12;
      return 0;
    });
    EXPECT_EQ(status, 0) << "-1: the start waited on the file; 10-12: the check that failed";
  }
}

TEST_F(DataHandlerTest, MissingOrBrokenBuiltInOffersNoLevels) {
  // The assets folder exists but holds no database yet, which gives the missing case first; the
  // cut-off file written later gives the broken one.
  fs::path assets = dir_ / "assets";
  fs::create_directories(assets / "Resources");
  files::setAssetsFolder(assets);
  {
    log::Capture capture;
    DataHandler* h = addHolder();
    runner_->frame();
    EXPECT_TRUE(capture.has(kBuiltInMissingLog));
    EXPECT_EQ(h->maxLevel, 0);
    EXPECT_EQ(h->jsonStr, "");
  }
  std::ofstream(assets / "Resources" / "AllLevel_Databse.json") << R"({"levelInfo":[{"tap":)";
  newEngine();
  log::Capture capture;
  DataHandler* h = addHolder(false, /*unlockAll=*/true);
  runner_->frame();
  EXPECT_TRUE(capture.contains(kBuiltInBrokenLog));
  EXPECT_EQ(h->maxLevel, 0);
  // Asked for directly with unlockAll on, the task still writes nothing, because the level count
  // is 0 and there is no first level to unlock.
  h->UnlockLevels();
  runner_->frames(3);
  EXPECT_FALSE(prefs().hasKey(levelUnlockKey(1)));
}

TEST_F(DataHandlerTest, NoServiceAddressMeansNoRequests) {
  // The service is up and offers a new version, but its address is withheld from the settings, so
  // a count of 0 shows that the holder made no attempt of its own.
  GameService service;
  service.reply(kVersionPath, 200, "v2");
  setServiceUrl("");
  DataHandler* h = addHolder();
  runner_->frames(20);
  // Gives a request that might have been sent time to reach the server's thread before the count
  // is read.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  runner_->frames(5);
  EXPECT_EQ(service.totalHits(), 0);
  EXPECT_EQ(HttpClient::shared().active(), 0u);
  EXPECT_EQ(h->maxLevel, builtInLevels_);
}

TEST_F(DataHandlerTest, ParsedDatabaseFollowsTheText) {
  DataHandler* h = addHolder();
  runner_->frame();
  // A null result means that the text could not be used, so it is tested before the levels are
  // read.
  ASSERT_NE(h->levelDatabase(), nullptr);
  EXPECT_EQ(h->levelDatabase()->levelInfo.size(), std::size_t(builtInLevels_));
  h->jsonStr = database(2);  // other code may set the text directly
  ASSERT_NE(h->levelDatabase(), nullptr);
  EXPECT_EQ(h->levelDatabase()->levelInfo.size(), 2u);
  h->jsonStr = "{";
  std::string why;
  // The optional argument receives the parser's message when the result is null.
  EXPECT_EQ(h->levelDatabase(&why), nullptr);
  EXPECT_NE(why.find("syntax error"), std::string::npos);
  // Derives maxLevel again from the current text; with text that does not parse it becomes 0 and
  // does not keep the earlier count.
  h->GetLevels();
  EXPECT_EQ(h->maxLevel, 0);
}

TEST_F(DataHandlerTest, StartReadsTheStarString) {
  prefs().setString(keys::StarCountFB, "3210");
  DataHandler* h = addHolder();
  // Still empty after the creation step: the star string is read in the start step, which the
  // first frame runs.
  EXPECT_EQ(h->starCount, "");
  runner_->frame();
  EXPECT_EQ(h->starCount, "3210");
}

// A copy of the data holder in a later scene wipes the store when asked (before it discards
// itself), but the surviving holder keeps its in-memory star string.
TEST_F(DataHandlerTest, LaterCopyWipesThenDiscardsItself) {
  engine_->registerScene("First", 0, [](Engine& e) { e.create("DataHandler")->add<DataHandler>(); });
  engine_->registerScene("Second", 1, [](Engine& e) {
    auto* copy = e.create("DataHandler")->add<DataHandler>();
    // Set while the scene is being built, so the copy's creation step finds it before the copy
    // discards itself.
    copy->deletePrefs = true;
  });
  prefs().setString(keys::StarCountFB, "33");
  ASSERT_TRUE(runner_->start("First"));
  runner_->frame();
  DataHandler* first = DataHandler::Data;
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->starCount, "33");
  // Marks the first holder in memory; a copy that took its place would not have this level.
  first->currentLevel = 4;
  // Written after the first holder has started, so their absence later can be laid to the second
  // scene's copy.
  prefs().setInt(keys::Coins, 50);
  prefs().setInt(levelUnlockKey(1), 1);

  engine_->loadScene("Second");
  // Leaves time for the scene change and for the discarded copy to be removed, since the component
  // count below must be 1.
  runner_->frames(2);
  EXPECT_EQ(DataHandler::Data, first);
  EXPECT_EQ(engine_->findComponents<DataHandler>().size(), 1u);
  EXPECT_FALSE(prefs().hasKey(keys::Coins)) << "the discarded copy still wiped the store";
  EXPECT_FALSE(prefs().hasKey(keys::StarCountFB));
  EXPECT_FALSE(prefs().hasKey(levelUnlockKey(1)));
  EXPECT_EQ(first->starCount, "33");
  EXPECT_EQ(first->currentLevel, 4);
}

TEST_F(DataHandlerTest, FirstHolderWipesWhenAsked) {
  prefs().setInt(keys::Coins, 70);
  addHolder(/*deletePrefs=*/true);
  // Checked before a frame runs, which ties the wipe to the creation step.
  EXPECT_FALSE(prefs().hasKey(keys::Coins));
  // Put back so that a second wipe in the start step or the first frame would be noticed.
  prefs().setInt(keys::Coins, 70);
  runner_->frame();
  EXPECT_EQ(prefs().getInt(keys::Coins), 70) << "the wipe belongs to the creation step only";
}

TEST_F(DataHandlerTest, UnlockAllWritesOneKeyPerFrame) {
  DataHandler* h = addHolder();
  runner_->frame();
  // Game code calls UnlockLevels inside a frame; so does this test, through the main-thread queue.
  auto unlockInNextFrame = [&] {
    engine_->post([h] { h->UnlockLevels(); });
    runner_->frame();
  };
  // Set by hand to keep the frame count small; the unlock task reads this field, not the database.
  h->maxLevel = 4;
  unlockInNextFrame();  // unlockAll is false
  runner_->frames(5);
  EXPECT_FALSE(prefs().hasKey(levelUnlockKey(1)));

  h->unlockAll = true;
  unlockInNextFrame();
  EXPECT_EQ(prefs().getInt(levelUnlockKey(1)), 1) << "the first key at once";
  EXPECT_FALSE(prefs().hasKey(levelUnlockKey(2)));
  // Checking that key k + 1 is still absent proves that a frame writes no more than one key.
  for (int k = 2; k <= 4; ++k) {
    runner_->frame();
    EXPECT_EQ(prefs().getInt(levelUnlockKey(k)), 1) << k;
    EXPECT_FALSE(prefs().hasKey(levelUnlockKey(k + 1))) << k;
  }
  runner_->frames(3);
  EXPECT_FALSE(prefs().hasKey(levelUnlockKey(5)));

  // maxLevel is read again before each key.
  prefs().deleteAll();
  // With a limit of 10, two frames write keys 1 and 2. Lowering the limit to 2 then stops the task
  // before key 3, so 2 keys remain; a limit read once at the start would have gone on.
  h->maxLevel = 10;
  unlockInNextFrame();
  runner_->frame();
  h->maxLevel = 2;
  runner_->frames(5);
  EXPECT_EQ(unlockedCount(), 2);

  prefs().deleteAll();
  h->maxLevel = 0;
  unlockInNextFrame();
  runner_->frames(3);
  EXPECT_EQ(unlockedCount(), 0);
  // Levels count from 1, so a count of 0 must not produce a key for level 0.
  EXPECT_FALSE(prefs().hasKey(levelUnlockKey(0)));
}

}  // namespace

namespace {

// The music player: an AudioSource on the data holder's entity, muted (no sound device needed).
class DataHandlerMusic : public DataHandlerTest {
 protected:
  // Adds an audio subsystem to the current engine, so call it once per engine and after
  // newEngine() when a test starts over.
  DataHandler* holderWithMusic() {
    engine_->addSubsystem(std::make_unique<Audio>(AudioDef{.mute = true}));
    std::vector<std::int16_t> tone(44100 * 4, 1000);  // 4 s, so it is still playing when looked at
    engine_->beginBuild();
    Entity* e = engine_->create("DataHandler");
    music_ = e->add<AudioSource>(AudioSourceDef{.clip = AudioClip::fromSamples(tone, 1), .loop = true,
                                                .volume = 0.8f});
    auto* h = e->add<DataHandler>();
    engine_->endBuild();
    return h;
  }
  // Not owned here: the entity holds the source, so the pointer is stale once the engine is
  // replaced or the source destroyed.
  AudioSource* music_ = nullptr;
};

TEST_F(DataHandlerMusic, StartAppliesTheMusicSetting) {
  struct Case {
    int bgm;  // -1: absent
    bool plays;
  };
  // An absent setting counts as on, like 0. Both 1 and 5 switch the music off, so the test is for
  // zero and not for one particular off value.
  for (Case c : {Case{-1, true}, Case{0, true}, Case{1, false}, Case{5, false}}) {
    SCOPED_TRACE(c.bgm);
    newEngine();
    prefs().deleteAll();
    if (c.bgm >= 0) prefs().setInt(keys::BGM, c.bgm);
    holderWithMusic();
    runner_->frame();
    EXPECT_EQ(music_->enabled(), c.plays);
    EXPECT_EQ(music_->isPlaying(), c.plays);
  }
}

TEST_F(DataHandlerMusic, SwitchingBackOnRestartsTheTrack) {
  DataHandler* h = holderWithMusic();
  runner_->frame();
  runner_->frames(60);
  // Proves that the track has moved on, so the near-zero time after the next call is a real
  // restart.
  EXPECT_GT(music_->time(), 0.9f);
  h->BackGroundMusic();  // still on: starts again from the beginning
  EXPECT_LT(music_->time(), 0.05f);
  // Moves the track away from its beginning again, so the last check can tell a restart from
  // resuming at the old position.
  runner_->frames(30);
  prefs().setInt(keys::BGM, 1);
  h->BackGroundMusic();
  EXPECT_FALSE(music_->enabled());
  EXPECT_FALSE(music_->isPlaying());
  music_->play();
  EXPECT_FALSE(music_->isPlaying()) << "stays stopped while switched off";
  prefs().setInt(keys::BGM, 0);
  h->BackGroundMusic();
  EXPECT_TRUE(music_->isPlaying());
  EXPECT_LT(music_->time(), 0.05f);
}

// The three calls set fixed volumes and do not step from the current one: after 0, IncreaseVolume
// gives 0.6 and not the scene's 0.8.
TEST_F(DataHandlerMusic, VolumeLevels) {
  DataHandler* h = holderWithMusic();
  runner_->frame();
  EXPECT_FLOAT_EQ(music_->volume, 0.8f) << "the scene's start volume until the first ad";
  h->StopVolume();
  EXPECT_FLOAT_EQ(music_->volume, 0);
  h->IncreaseVolume();
  EXPECT_FLOAT_EQ(music_->volume, 0.6f);
  h->DecreaseVolume();
  EXPECT_FLOAT_EQ(music_->volume, 0.2f);
  prefs().setInt(keys::BGM, 1);
  h->BackGroundMusic();
  EXPECT_FLOAT_EQ(music_->volume, 0.2f) << "the switch leaves the volume alone";
  // Without a music player the operations do nothing.
  engine_->destroy(music_);
  // The frame lets the removal take effect. The two calls after it have no expectation; the test
  // passes if they return without touching the destroyed source.
  runner_->frame();
  h->BackGroundMusic();
  h->IncreaseVolume();
}

}  // namespace
