// The fuzz step's driver and the targets for the readers of outside data: the level database
// (read and range check), the settings file, stroke files, and the reply paths of the level
// update (version and database replies from a loopback game service into a real data holder).
//
// Every target first replays its corpus, then reads seeded mutations of it. In the normal test run
// each target reads a hundred inputs; scripts/fuzz.sh raises the budget under the sanitizers
// (see fuzz/fuzz.h) and prints the runs and time of each target.
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <random>
#include <string>
#include <vector>
#include <cmath>
#include <thread>

#include "fuzz/corpus.h"
#include "fuzz/fuzz.h"
#include "level_data/data_handler.h"
#include "level_data/level_database.h"
#include "platform/engine.h"
#include "platform/files.h"
#include "platform/http.h"
#include "platform/log.h"
#include "platform/loop.h"
#include "platform/prefs.h"
#include "platform/settings.h"
#include "state/keys.h"
#include "temp_folder.h"
#include "tools/play_level.h"

using namespace brim;
namespace fs = std::filesystem;

namespace {

// ---------------------------------------------------------------------------------------------
// The mutator

// Texts that have broken readers before: numbers at and past the ends of the float range, and
// the shapes JSON and line readers trip over.
const char* const kSplices[] = {"3.4e38",  "3.5e38", "1e300", "-1e300", "1e-45", "-0",  "1e10",
                                "NaN",     "inf",    "\"",    "\\u0000", "{",     "}",   "[",
                                "]",       ",",      ":",     "null",   "true",  "99999999999999999999",
                                "-2147483649", "\n",  "#",     " ",      "\xff",  "{\"levelInfo\":["};

std::string mutate(std::string s, std::mt19937_64& rng, const std::vector<std::string>& pool) {
  auto pick = [&](std::size_t n) { return n == 0 ? 0 : static_cast<std::size_t>(rng() % n); };
  int edits = 1 + static_cast<int>(rng() % 4);
  for (int k = 0; k < edits; ++k) {
    switch (rng() % 7) {
      case 0:  // flip a byte
        if (!s.empty()) s[pick(s.size())] ^= static_cast<char>(1u << (rng() % 8));
        break;
      case 1:  // delete a run
        if (!s.empty()) {
          std::size_t at = pick(s.size());
          s.erase(at, 1 + pick(std::min<std::size_t>(32, s.size() - at)));
        }
        break;
      case 2:  // insert a known troublemaker
        s.insert(pick(s.size() + 1), kSplices[pick(std::size(kSplices))]);
        break;
      case 3: {  // replace a number by a troublemaker
        std::size_t at = s.find_first_of("0123456789", pick(s.size() + 1));
        if (at == std::string::npos) break;
        std::size_t end = s.find_first_not_of("0123456789.eE+-", at);
        s.replace(at, (end == std::string::npos ? s.size() : end) - at, kSplices[pick(7)]);
        break;
      }
      case 4: {  // repeat a chunk (lists grow past their limits)
        if (s.empty()) break;
        std::size_t at = pick(s.size()), len = 1 + pick(std::min<std::size_t>(256, s.size() - at));
        std::string chunk = s.substr(at, len);
        int times = 1 + static_cast<int>(rng() % 64);
        for (int t = 0; t < times && s.size() < (1u << 20); ++t) s.insert(at, chunk);
        break;
      }
      case 5:  // truncate
        s.resize(pick(s.size() + 1));
        break;
      default:  // splice in part of another corpus input
        if (!pool.empty()) {
          const std::string& other = pool[pick(pool.size())];
          std::size_t at = pick(other.size() + 1);
          s.insert(pick(s.size() + 1), other.substr(at, pick(other.size() - at + 1)));
        }
    }
  }
  return s;
}

long envNumber(const char* name, long fallback) {
  const char* v = std::getenv(name);
  return v && *v ? std::strtol(v, nullptr, 10) : fallback;
}

// ---------------------------------------------------------------------------------------------
// The driver

class Fuzz : public testing::TestWithParam<std::string> {};

TEST_P(Fuzz, ReadsEveryInputSafely) {
  const test::FuzzTarget* target = nullptr;
  for (const test::FuzzTarget& t : test::fuzzTargets())
    if (t.name == GetParam()) target = &t;
  ASSERT_NE(target, nullptr);
  std::vector<std::string> pool;
  for (const auto& file : test::corpusFiles(target->name)) pool.push_back(test::corpusText(file));
  if (pool.empty()) pool.push_back("");
  const long runs = envNumber("BRIMLET_FUZZ_RUNS", 100);
  const long seconds = envNumber("BRIMLET_FUZZ_SECONDS", 0);
  const auto seed = static_cast<std::uint64_t>(envNumber("BRIMLET_FUZZ_SEED", 1));
  const char* out = std::getenv("BRIMLET_FUZZ_OUT");
  std::mt19937_64 rng(seed ^ std::hash<std::string>{}(target->name));
  log::setStderr(false);
  auto started = std::chrono::steady_clock::now();
  long done = 0;
  for (const std::string& input : pool) {  // the corpus first: every past finding still passes
    target->run(input);
    ++done;
  }
  for (long i = 0; i < runs; ++i) {
    if (seconds > 0 && std::chrono::steady_clock::now() - started > std::chrono::seconds(seconds)) break;
    std::string input = mutate(pool[static_cast<std::size_t>(rng() % pool.size())], rng, pool);
    bool failedBefore = testing::Test::HasFailure();
    target->run(input);
    ++done;
    if (!failedBefore && testing::Test::HasFailure()) {
      if (out) {
        fs::create_directories(out);
        std::ofstream(fs::path(out) / (target->name + "-" + std::to_string(i))) << input;
      }
      break;  // the first failing input is the one to keep
    }
  }
  log::setStderr(true);
  double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  std::printf("fuzz %s: %ld runs in %.1f s (seed %llu)\n", target->name.c_str(), done, took,
              static_cast<unsigned long long>(seed));
}

std::vector<std::string> targetNames() {
  std::vector<std::string> names;
  for (const test::FuzzTarget& t : test::fuzzTargets()) names.push_back(t.name);
  return names;
}

INSTANTIATE_TEST_SUITE_P(Targets, Fuzz, testing::ValuesIn(targetNames()),
                         [](const testing::TestParamInfo<std::string>& i) { return i.param; });

// ---------------------------------------------------------------------------------------------
// The targets

// A database the game accepts keeps every range, so nothing it builds can reach Box2D's asserts.
void readLevelDatabase(std::string_view input) {
  std::string why;
  auto db = parseUsableLevelDatabase(input, &why);
  if (db) {
    EXPECT_FALSE(db->levelInfo.empty());
    EXPECT_TRUE(checkDatabaseRanges(*db).empty());
  } else {
    EXPECT_FALSE(why.empty()) << "a refusal says why";
  }
}
BRIMLET_FUZZ_TARGET(level_database, readLevelDatabase);

// The settings file, read through its path as the game reads it.
void readSettings(std::string_view input) {
  static test::TempFolder dir("brim-fuzz-settings");
  fs::path path = dir.path() / "settings.json";
  std::ofstream(path, std::ios::binary).write(input.data(), static_cast<std::streamsize>(input.size()));
  ::setenv("BRIMLET_SETTINGS", path.c_str(), 1);
  resetSettings();
  const Settings& s = settings();
  EXPECT_TRUE(s.frameRate >= 1 && s.frameRate <= 1000);
  EXPECT_EQ(s.gameServiceUrl.find('\0'), std::string::npos);
  ::unsetenv("BRIMLET_SETTINGS");
  resetSettings();
}
BRIMLET_FUZZ_TARGET(settings, readSettings);

// Stroke files: every point the reader gives is a finite float.
void readStroke(std::string_view input) {
  std::string why;
  auto points = parseStroke(std::string(input), &why);
  if (!points) return;
  for (const Vec2& p : *points) EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
}
BRIMLET_FUZZ_TARGET(stroke, readStroke);

// The level update against a loopback service whose version and database replies are the input:
// the holder ends on its old database or on a usable new one, never on anything else.
class FuzzService {
 public:
  FuzzService() {
    for (const char* path : {kVersionPath, kDatabasePath, kRewardCheckPath})
      server_.Get(path, [this, path](const httplib::Request&, httplib::Response& res) {
        std::lock_guard lock(m_);
        res.set_content(std::string(path) == kVersionPath ? version_ : body_, "text/plain");
      });
    server_.set_keep_alive_max_count(1);
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    for (int i = 0; i < 5000 && !server_.is_running(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~FuzzService() {
    server_.stop();
    thread_.join();
  }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }
  void set(std::string version, std::string body) {
    std::lock_guard lock(m_);
    version_ = std::move(version);
    body_ = std::move(body);
  }

 private:
  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
  std::mutex m_;
  std::string version_, body_;
};

class HttpPump : public Subsystem {
 public:
  void pollEvents(Engine&) override { HttpClient::shared().poll(); }
};

void updateFromReplies(std::string_view input) {
  static test::TempFolder dir("brim-fuzz-update");
  static FuzzService service;
  files::setDataFolder(dir.path());
  reopenPrefs();
  prefs().deleteAll();
  fs::remove(DataHandler::savedDatabasePath());
  // The first line is the version reply, the rest the database reply.
  std::size_t cut = input.find('\n');
  std::string version(input.substr(0, cut == std::string_view::npos ? input.size() : cut));
  std::string body(cut == std::string_view::npos ? std::string_view() : input.substr(cut + 1));
  service.set(version.empty() ? "v" : version, body);
  Settings s;
  s.gameServiceUrl = service.url();
  overrideSettings(s);
  {
    Engine engine;
    engine.renderingEnabled = false;
    engine.addSubsystem(std::make_unique<HttpPump>());
    Runner runner(engine);
    engine.beginBuild();
    DataHandler* h = engine.create("DataHandler")->add<DataHandler>();
    engine.endBuild();
    static const std::string builtIn = files::loadTextResource(kLevelDatabaseResource).value_or("");
    for (int i = 0; i < 4000; ++i) {
      runner.frame();
      if (i > 2 && HttpClient::shared().active() == 0 && !h->downloadPending()) break;
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    if (h->jsonStr != builtIn) {
      std::string why;
      EXPECT_TRUE(parseUsableLevelDatabase(h->jsonStr, &why)) << why;
      EXPECT_EQ(prefs().getString(keys::JsonVersionNo), version.empty() ? "v" : version);
    }
    EXPECT_GT(h->maxLevel, 0);
  }
  HttpClient::shared().abortAll();
  resetSettings();
  reopenPrefs();
  files::resetFolders();
}
BRIMLET_FUZZ_TARGET(level_update, updateFromReplies);

}  // namespace

// A coordinate that overflows a float is refused by its line, not read as an infinity.
TEST(StrokeFile, CoordinatesBeyondTheFloatRangeAreRefused) {
  std::string why;
  EXPECT_FALSE(parseStroke("0 0\n1e300 2\n", &why));
  EXPECT_EQ(why, "line 2 is not an \"x y\" pair of numbers in float range");
  EXPECT_FALSE(parseStroke("0 -3.5e38\n", &why));
  auto edge = parseStroke("3.4e38 -3.4e38\n");
  ASSERT_TRUE(edge);
  EXPECT_FLOAT_EQ(edge->at(0).x, 3.4e38f);
}
