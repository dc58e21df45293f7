// Whole levels played headless through the input path: the water's calibration (how much of a
// pour reaches the glass, and that nothing passes through the glass or a drawn line), determinism,
// and the play-level command.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <algorithm>

#include "platform/audio.h"
#include "platform/files.h"
#include "platform/render.h"
#include "platform/ui.h"
#include "platform/prefs.h"
#include "play_fixture.h"
#include "temp_folder.h"
#include "tools/verify_levels.h"

namespace brim::testing {
namespace {

// Watches every water particle between physics steps and counts the ones that passed through the
// glass or a released line: from outside the glass to its inside (or back) without going over its
// rim, or from one side of a line segment to the other while staying alongside it. A particle that
// dips into a wall and comes back out on the side it came from is not counted.
class TunnelWatch final : public Component {
 public:
  int glassCrossings = 0;
  int lineCrossings = 0;
  long long moves = 0;

  void fixedUpdate() override {
    Entity* glass = engine().findWithTag("GlassParent");
    GameManager* gm = engine().findComponent<GameManager>();
    if (!glass || !gm) return;
    const Affine2 toGlass = glass->worldMatrix().inverse();
    for (DynamicParticle* p : engine().findComponents<DynamicParticle>()) {
      if (p->gas) continue;  // vapour passes through everything by design
      Vec2 world = p->entity().position().xy();
      Seen& s = seen_[p];
      ++moves;
      Region r = classify(toGlass.apply(world));
      if (r != Region::Wall) {
        if ((s.glass == Region::Outside && r == Region::Inside) || (s.glass == Region::Inside && r == Region::Outside)) {
          ++glassCrossings;
          report("glass", world);
        }
        s.glass = r;
      }
      for (auto& l : gm->listLine) {
        Entity* line = l.get();
        if (!line) continue;
        for (Entity* seg : line->children()) {
          auto* box = seg->get<BoxCollider>();
          if (!box || !seg->alive()) continue;
          Vec2 q = seg->inverseTransformPoint(world);
          int& last = s.sides[seg];
          if (std::fabs(q.x) > box->size().x / 2 + 0.02f) {
            last = 0;  // not alongside this segment: it may go round the line's end
            continue;
          }
          int side = q.y > 0.075f ? 1 : q.y < -0.075f ? -1 : 0;
          if (side == 0) continue;
          if (last != 0 && side != last) {
            ++lineCrossings;
            report("line", world);
          }
          last = side;
        }
      }
    }
  }

 private:
  enum class Region { Unknown, Inside, Outside, Above, Wall };
  // Regions of the glass's frame: the cavity, the outside below the rim, above the rim, and the
  // walls and foot themselves (with the thickness a pressed particle may sink into).
  static Region classify(Vec2 g) {
    if (g.y >= 1.4f) return Region::Above;
    if (std::fabs(g.x) < 0.5f && g.y > 0) return Region::Inside;
    if (std::fabs(g.x) > 0.6f || g.y < -0.14f) return Region::Outside;
    return Region::Wall;
  }
  void report(const char* what, Vec2 at) {
    ADD_FAILURE() << what << " passed through at t = " << timeSinceSceneLoad() << ", (" << at.x << ", " << at.y << ")";
  }
  struct Seen {
    Region glass = Region::Unknown;
    std::map<Entity*, int> sides;
  };
  std::map<DynamicParticle*, Seen> seen_;
};

class PlayLevel : public PlayTest {
 protected:
  // Plays the level with the stroke; the glass is left open after the win (no lid), so that every
  // particle that can reach it is counted. Returns the particles caught by `seconds`.
  int pourAll(const std::vector<Vec2>& stroke, float seconds = 9) {
    gm()->levelOverCollider.reset();
    watch_ = engine().create("TunnelWatch")->add<TunnelWatch>();
    StrokePlayer player(runner());
    player.draw(stroke);
    runner().until([] { return false; }, seconds - timeSinceSceneLoad());
    return fill()->trigCont;
  }
  TunnelWatch* watch_ = nullptr;
};

// A ramp drawn under a sideways tap, resting on two fixed pegs; mirrored for a tap pouring left.
std::vector<LevelData> rampLevel(float mirror) {
  auto m = [mirror](Vec2 p) { return Vec2{p.x * mirror, p.y}; };
  return {makeLevel(m({-2.3f, 2.4f}), mirror > 0 ? 0 : 2, m({1.35f, -1.6f}),
                    {object(3, m({-1.6f, 0.717f}), 0, {0.25f, 0.25f}), object(3, m({0.2f, 0.236f}), 0, {0.25f, 0.25f})},
                    {m({-2.1f, 1.05f}), m({0.6f, 0.33f})})};
}

TEST_F(PlayLevel, PlainPoursFromTwoToFourUnitsAboveAllReachTheGlass) {
  for (float height : {2.0f, 3.0f, 4.0f}) {
    SCOPED_TRACE("height " + std::to_string(height));
    startLevel({makeLevel({0.3f, -2.5f + height}, 1, {0.3f, -2.5f})});
    int caught = pourAll(starterStroke());
    int poured = static_cast<int>(particles().size());
    EXPECT_GE(poured, 150);
    EXPECT_GE(caught, 140) << "of " << poured;
    EXPECT_EQ(watch_->glassCrossings, 0);
    EXPECT_GT(watch_->moves, 20000);
  }
}

TEST_F(PlayLevel, ASidewaysTapAndARampFillTheGlassInBothDirections) {
  for (float mirror : {1.0f, -1.0f}) {
    SCOPED_TRACE(mirror > 0 ? "pouring right" : "pouring left");
    startLevel(rampLevel(mirror));
    int caught = pourAll(session_->hint());
    EXPECT_GE(caught, 125) << "well over the 101 that win";
    EXPECT_EQ(watch_->glassCrossings, 0);
    EXPECT_EQ(watch_->lineCrossings, 0);
    ASSERT_EQ(gm()->listLine.size(), 1u);
    // The water does not push the heavy line off its pegs.
    Entity* line = gm()->listLine[0].get();
    ASSERT_NE(line, nullptr);
    EXPECT_LT(std::fabs(line->position().x), 0.4f);
    EXPECT_LT(std::fabs(line->position().y), 0.2f);
  }
}

TEST_F(PlayLevel, FastWaterOnTheRimAndOnALineNeverPassesThrough) {
  // Water dropped 5 units onto the glass's left wall, and onto a line lying across the glass.
  startLevel({makeLevel({-0.22f, 4.6f}, 1, {0.3f, -4.0f})});
  pourAll(starterStroke(), 6);
  EXPECT_EQ(watch_->glassCrossings, 0);
  EXPECT_GT(fill()->trigCont, 0) << "some went in over the rim";

  startLevel({makeLevel({0.3f, 4.6f}, 1, {0.3f, -4.0f})});
  pourAll({{-0.6f, -2.4f}, {1.2f, -2.4f}}, 6);  // falls onto the glass's rim and lies across it
  EXPECT_EQ(watch_->lineCrossings, 0);
  EXPECT_EQ(watch_->glassCrossings, 0);
}

TEST_F(PlayLevel, TheSameLevelStrokeAndSeedPlayTheSame) {
  auto once = [&](std::uint64_t seed) {
    startLevel(rampLevel(1), 1, seed);
    StrokePlayer player(runner());
    return player.play(session_->hint());
  };
  PlayResult a = once(7), b = once(7), c = once(8);
  EXPECT_EQ(a.outcome, "won") << a.json();
  EXPECT_EQ(a.json(), b.json());
  EXPECT_EQ(a.caught, b.caught);
  EXPECT_EQ(a.particleHash, b.particleHash);
  EXPECT_NE(a.particleHash, c.particleHash) << "the seed moves the particles";
}

// The verifier stops a won play at the win; its verdict is the one a play that goes on (and stores
// the result) reaches: same outcome, stars, ink and tilt, and the glass caught no fewer than 101.
TEST_F(PlayLevel, TheVerifierStopsAtTheWinWithTheVerdictOfAWholePlay) {
  const std::string db = database(rampLevel(1));
  VerifyDef def;
  def.strict = false;
  VerifyRow row = verifyLevel(db, 1, def);

  startLevel(rampLevel(1));
  StrokePlayer player(runner());
  PlayResult whole = player.play(session_->hint());
  ASSERT_EQ(whole.outcome, "won") << whole.json();
  EXPECT_TRUE(row.passed) << row.reason;
  EXPECT_EQ(row.outcome, whole.outcome);
  EXPECT_EQ(row.stars, whole.stars);
  EXPECT_FLOAT_EQ(row.ink, whole.ink);
  EXPECT_FLOAT_EQ(row.glassTilt, whole.maxGlassTilt);
  EXPECT_GE(row.caught, 101);
  EXPECT_LE(row.caught, whole.caught) << "the whole play goes on catching after the win";
}

TEST_F(PlayLevel, WinningReportsStarsInkAndTime) {
  startLevel(rampLevel(1));
  StrokePlayer player(runner());
  PlayResult r = player.play(session_->hint());
  EXPECT_EQ(r.outcome, "won") << r.json();
  EXPECT_EQ(r.level, 1);
  EXPECT_GE(r.caught, 101);
  EXPECT_EQ(r.stars, 3);
  EXPECT_GT(r.ink, 0.75f);
  EXPECT_LT(r.ink, 0.95f);
  EXPECT_TRUE(r.strokeReleased);
  EXPECT_GT(r.gameSeconds, 2);
  EXPECT_LT(r.gameSeconds, 8);
  EXPECT_EQ(prefs().getInt("HighestUnlockLevel"), 1) << "the result was stored";
}

TEST_F(PlayLevel, ATapWithoutALineStartsNothingAndTimesOut) {
  startLevel(rampLevel(1));
  StrokePlayerDef def;
  def.maxSeconds = 5;
  StrokePlayer player(runner(), def);
  PlayResult r = player.play({{0, 0}});
  EXPECT_EQ(r.outcome, "timeout");
  EXPECT_FALSE(r.strokeReleased);
  EXPECT_EQ(r.particles, 0);
}

TEST_F(PlayLevel, TheLevelSceneHoldsWhatThePlayCodeLooksFor) {
  startLevel(rampLevel(1));
  runner().frame();
  Entity* canvas = engine().find("Canvas");
  ASSERT_NE(canvas, nullptr);
  ASSERT_GT(canvas->childCount(), 10u);
  Entity* panel = canvas->child(kLevelCompletePanelIndex);
  EXPECT_EQ(panel->name(), "LevelComplete");
  EXPECT_FALSE(panel->activeSelf());
  for (std::size_t i = 2; i <= 4; ++i) EXPECT_NE(panel->child(i)->get<Image>(), nullptr) << "star picture " << i;
  EXPECT_NE(engine().find("CoinCount"), nullptr);
  GameManager* g = gm();
  EXPECT_TRUE(g->PenCapacity && g->PenPercent && g->Star1 && g->Star2 && g->Star3);
  EXPECT_NE(g->Pencil.get(), nullptr);
  ASSERT_TRUE(g->levelOverCollider);
  EXPECT_FALSE(g->levelOverCollider->activeSelf());
  EXPECT_TRUE(g->HappyGlass.valid() && g->SurpriseGlass.valid());
  // The glass: its body, the walls the play controller adjusts, the face before the fill sensor.
  Entity* body = engine().findWithTag("GlassParent");
  ASSERT_NE(body, nullptr);
  EXPECT_NE(body->get<RigidBody>(), nullptr);
  Entity* walls = engine().find("GlassBody");
  ASSERT_NE(walls, nullptr);
  for (std::size_t i = 0; i < 2; ++i) {
    auto* edge = walls->child(i)->get<EdgeCollider>();
    ASSERT_NE(edge, nullptr);
    EXPECT_EQ(edge->offset(), (Vec2{-0.02f, 0}));
    EXPECT_FLOAT_EQ(edge->edgeRadius(), 0.015f);
  }
  EXPECT_NE(fill()->entity().parent()->child(0)->get<SpriteRenderer>(), nullptr);
  EXPECT_NE(engine().findComponent<ObstacleInGlass>(), nullptr);
  EXPECT_NE(engine().findComponent<GlassOut>(), nullptr);
  // The tap and the camera template.
  EXPECT_FALSE(tap()->enabled());
  EXPECT_NE(tapEntity()->get<AudioSource>(), nullptr);
  EXPECT_EQ(Camera::main()->entity().name(), "Main Camera 2");
  EXPECT_NE(Camera::main()->entity().get<AudioSource>(), nullptr);
}

// ---------------------------------------------------------------------------------------------
// The command

class PlayLevelCommand : public ::testing::Test {
 protected:
  std::string file(const std::string& name, const std::string& text) {
    std::string path = (dir_ / name).string();
    std::ofstream(path) << text;
    return path;
  }
  // Runs the command; returns the exit status and keeps what it printed.
  int run(std::vector<std::string> args) {
    ::testing::internal::CaptureStdout();
    int status = runPlayLevelCommand(args);
    out_ = ::testing::internal::GetCapturedStdout();
    return status;
  }
  test::TempFolder temp_{"play-level"};
  const std::filesystem::path dir_ = temp_.path();
  std::string out_;
};

TEST_F(PlayLevelCommand, PrintsOneJsonLineAndTheSameLineForTheSameSeed) {
  std::string db = file("db.json", database(rampLevel(1)));
  ASSERT_EQ(run({"1", "--stroke", "hint", "--db", db, "--seed", "3"}), 0) << out_;
  std::string first = out_;
  EXPECT_EQ(std::count(first.begin(), first.end(), '\n'), 1);
  for (const char* key : {"\"level\":1", "\"outcome\":\"won\"", "\"caught\":", "\"left_view\":", "\"ink\":",
                          "\"stars\":3", "\"game_seconds\":"})
    EXPECT_NE(first.find(key), std::string::npos) << key << " in " << first;
  ASSERT_EQ(run({"1", "--db", db, "--seed", "3"}), 0);
  EXPECT_EQ(out_, first) << "the hint is the default stroke; the same seed gives the same line";
}

// The "ink" member of a play's JSON line.
float inkOf(const std::string& line) {
  const std::size_t at = line.find("\"ink\":");
  return at == std::string::npos ? -1.0f : std::stof(line.substr(at + 6));
}

TEST_F(PlayLevelCommand, StrokeFileScreenshotAndOutcomes) {
  std::string db = file("db.json", database(rampLevel(1)));
  std::string stroke = file("stroke.txt", "# the ramp\n-2.1 1.05\n\n0.6 0.33\n");
  std::string png = (dir_ / "end.png").string();
  ASSERT_EQ(run({"1", "--stroke", stroke, "--db", db, "--screenshot", png}), 0) << out_;
  EXPECT_NE(out_.find("\"outcome\":\"won\""), std::string::npos);
  auto bytes = files::readText(png);
  ASSERT_TRUE(bytes.has_value());
  EXPECT_EQ(bytes->substr(1, 3), "PNG");

  // Two strokes in one file: the ramp, the finger lifts, then a short line low in the corner. The
  // level is still won, and the second line's ink is charged too.
  const float rampInk = inkOf(out_);
  std::string two = file("two.txt", "-2.1 1.05\n0.6 0.33\n|\n-2.6 -4.6\n-2.2 -4.6\n");
  ASSERT_EQ(run({"1", "--stroke", two, "--db", db}), 0) << out_;
  EXPECT_NEAR(rampInk - inkOf(out_), 0.4f / 25, 0.004f) << out_;

  // A stroke that holds no water: the level restarts, and the status says so.
  std::string miss = file("miss.txt", "-2.6 -4.6\n-2.2 -4.6\n");
  EXPECT_EQ(run({"1", "--stroke", miss, "--db", db}), 1);
  EXPECT_NE(out_.find("\"outcome\":\"restarted\""), std::string::npos) << out_;

  // --seconds stops the winning play early, with the water still in flight and in the picture.
  std::string early = (dir_ / "early.png").string();
  EXPECT_EQ(run({"1", "--stroke", stroke, "--db", db, "--seconds", "1.5", "--screenshot", early}), 1);
  EXPECT_NE(out_.find("\"outcome\":\"timeout\""), std::string::npos) << out_;
  EXPECT_NE(out_.find("\"game_seconds\":1.5"), std::string::npos) << out_;
  EXPECT_EQ(out_.find("\"caught\":10"), std::string::npos) << "stopped long before the win: " << out_;
  EXPECT_TRUE(files::readText(early).has_value());
}

TEST_F(PlayLevelCommand, BadArgumentsAndInputsAreRefused) {
  std::string db = file("db.json", database(rampLevel(1)));
  std::string bad = file("bad.txt", "1 2\n3 four\n");
  std::string broken = file("broken.json", "{\"levelInfo\":[");
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"--seed", "1"},
      {"1", "--stroke"},
      {"1", "--seed", "-4", "--db", db},
      {"1", "--stroke", bad, "--db", db},
      {"1", "--stroke", (dir_ / "absent.txt").string(), "--db", db},
      {"1", "--db", broken},
      {"2", "--db", db},
      {"1", "--db", db, "--frobnicate"},
      {"1", "--db", db, "--seconds", "0"},
      {"1", "--db", db, "--seconds", "nan"},
  };
  for (const auto& args : cases) {
    std::string joined;
    for (auto& a : args) joined += a + " ";
    EXPECT_EQ(run(args), 2) << joined;
    EXPECT_TRUE(out_.empty()) << joined;
  }
  EXPECT_FALSE(parseStroke("1 2\n3 four\n").has_value());
  EXPECT_FALSE(parseStroke("1 2 3\n").has_value());
  EXPECT_FALSE(parseStroke("nan 1\n").has_value());
  auto ok = parseStroke("  # comment\n1.5 -2\n\n-0.25 3e-1\n");
  ASSERT_TRUE(ok.has_value());
  ASSERT_EQ(ok->size(), 2u);
  EXPECT_EQ((*ok)[1], (Vec2{-0.25f, 0.3f}));

  // A line holding only "|" lifts the finger: the points after it are a second stroke. Bars at
  // the ends or doubled make no empty strokes; a single-stroke reader refuses two.
  auto two = parseStrokes("| \n0 0\n1 1\n|\n|\n2 2\n3 2\n|\n");
  ASSERT_TRUE(two.has_value());
  ASSERT_EQ(two->size(), 2u);
  EXPECT_EQ((*two)[0].size(), 2u);
  EXPECT_EQ((*two)[1], (std::vector<Vec2>{{2, 2}, {3, 2}}));
  EXPECT_FALSE(parseStroke("0 0\n1 1\n|\n2 2\n").has_value());
  EXPECT_FALSE(parseStrokes("0 0\n|x\n").has_value()) << "a bar with more on its line is no separator";
  auto none = parseStrokes("");
  ASSERT_TRUE(none.has_value());
  EXPECT_EQ(none->size(), 1u);
  EXPECT_TRUE(none->front().empty());
}

}  // namespace
}  // namespace brim::testing
