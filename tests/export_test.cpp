// The authoring export on real authoring scenes (the play templates, headless): what is read from
// the transforms (tap direction by turn, rotation cut toward zero, positions, scales, hint points),
// appending to the database, the chain from scene to scene and its end at "50", a missing or broken
// database, and the export command's chain that never leaves a half-written database.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <string>

#include "app/level_templates.h"
#include "app/platform_setup.h"
#include "level_data/authoring_scene.h"
#include "level_data/level_builder.h"
#include "level_data/level_database.h"
#include "level_data/level_references.h"
#include "platform/engine.h"
#include "platform/files.h"
#include "platform/log.h"
#include "platform/loop.h"
#include "tools/export_levels.h"

using namespace brim;
namespace fs = std::filesystem;

namespace {

// mkdtemp overwrites the six X characters in place, so it needs a writable buffer. The pointer it
// returns points into that buffer, and the path copies the text before the buffer goes.
fs::path makeTempFolder(const char* name) {
  std::string pattern = (fs::path(testing::TempDir()) / (std::string(name) + "-XXXXXX")).string();
  return ::mkdtemp(pattern.data());
}

AuthoringTemplates playTemplates() {
  return {levelObjectTemplateNames(), kGlassTemplateName, kTapTemplateName, kHintTemplateName, kMainCameraName};
}

// The tap and glass positions are fixed, so a test varies just the turn, the objects and the hint.
// The default coordinates are exact in binary (1.25, -3.5, 0.5), which lets results be compared
// with == after a trip through text.
AuthoringScene sceneWith(float tapRotation, std::vector<AuthoringObject> objects = {},
                         std::vector<Vector2D> hint = {{-1, 2}, {0.5f, 1}}) {
  AuthoringScene s;
  s.tap = {{-1.5f, 3}, tapRotation};
  s.glass = {1.25f, -3.5f};
  s.objects = std::move(objects);
  s.hint = std::move(hint);
  return s;
}

// An engine with the play templates and authoring scenes built from records held by the test.
class Export : public testing::Test {
 protected:
  // The platform is installed headless, without audio or rendering, and the templates are
  // registered before a scene is built, since buildAuthoringScene is given their names.
  void SetUp() override {
    dir_ = makeTempFolder("brim-export");
    database_ = dir_ / "AllLevel_Databse.json";
    app::PlatformDef platform;
    platform.window.headless = true;
    platform.audio = false;
    platform.render = false;
    app::installPlatform(engine_, platform);
    registerLevelTemplates(engine_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Registers `scene` under `name`; loading it builds the scene with its exporter.
  void addScene(const std::string& name, AuthoringScene scene, int buildIndex) {
    // The scene and its definition are captured by value, because the parameters are gone by the
    // time the engine runs the builder. Each load stores the new scene's exporter in refs_, so a
    // pointer taken from refs_ before a load must not be used after it.
    AuthoringSceneDef def{playTemplates(), dir_, database_, false};
    engine_.registerScene(name, buildIndex, [this, scene, def](Engine& e) { refs_ = buildAuthoringScene(e, scene, def); });
  }
  // Loads the scene and runs its export as the author would.
  void exportScene(const std::string& name, const AuthoringScene& scene) {
    // Tests call this in a loop with the same name and build index, so the latest registration has
    // to replace the earlier one. Otherwise each round would export the first scene again.
    addScene(name, scene, 900);
    // A failed ASSERT leaves this helper only, not the test that called it. The caller goes on and
    // fails at its own check of the database.
    ASSERT_TRUE(runner_.start(name));
    ASSERT_NE(refs_, nullptr);
    refs_->LoadLevelDataToJsonObject();
  }
  // ASSERT macros need a void function, so this uses EXPECT and falls back to an empty database.
  // Callers should therefore assert the number of levels before they index into the result.
  AllLevelData saved() {
    auto text = files::readText(database_);
    EXPECT_TRUE(text) << "no database was written";
    auto db = text ? parseLevelDatabase(*text) : std::nullopt;
    EXPECT_TRUE(db) << "the written database does not parse";
    return db.value_or(AllLevelData{});
  }

  fs::path dir_, database_;
  // The engine is declared before the runner, which holds a reference to it: members are built in
  // this order and destroyed in reverse.
  Engine engine_;
  Runner runner_{engine_};
  LevelReferences* refs_ = nullptr;
};

// The turn is brought into 0 to 360 first, then 45 to 135 gives Right and 225 to 315 gives Left,
// both ends included, and the rest gives Down. So -90 counts as 270 and gives Left, 450 counts as
// 90 and gives Right, while 135.5 is just past the band and gives Down.
TEST_F(Export, TapDirectionFollowsTheTurnOfTheTap) {
  struct Case {
    float degrees;
    DirectionOfTap want;
  };
  const Case cases[] = {
      {0, DirectionOfTap::Down},      {44.9f, DirectionOfTap::Down},  {45, DirectionOfTap::Right},
      {89.9f, DirectionOfTap::Right}, {90, DirectionOfTap::Right},    {135, DirectionOfTap::Right},
      {135.5f, DirectionOfTap::Down}, {180, DirectionOfTap::Down},    {224.9f, DirectionOfTap::Down},
      {225, DirectionOfTap::Left},    {270, DirectionOfTap::Left},    {315, DirectionOfTap::Left},
      {315.1f, DirectionOfTap::Down}, {359, DirectionOfTap::Down},    {360, DirectionOfTap::Down},
      {-90, DirectionOfTap::Left},    {450, DirectionOfTap::Right},
  };
  for (const Case& c : cases) {
    // An export appends, so the old database is removed to keep this round's level at index 0.
    fs::remove(database_);
    exportScene("1", sceneWith(c.degrees));
    AllLevelData db = saved();
    ASSERT_EQ(db.levelInfo.size(), 1u) << c.degrees;
    EXPECT_EQ(db.levelInfo[0].tap.dir, static_cast<int>(c.want)) << "tap turned by " << c.degrees;
  }
}

TEST_F(Export, ObjectsAreReadBackFromTheirTransformsWithWholeDegrees) {
  std::vector<AuthoringObject> objects = {
      {"Square_O", {0.25f, 0.5f}, 89.9f, {1.2f, 0.3f}},
      {"rotator", {-1, -1}, -0.5f, {2, 0.5f}},
      {"line_Rotator_E", {1, 1}, 720.7f, {1, 1}},
      {"Triangle_H", {0, -2}, 359.99f, {0.8f, 0.8f}},
  };
  exportScene("1", sceneWith(270, objects, {{-2, 2.5f}, {-0.75f, 1.25f}, {0.5f, 0.125f}}));
  ASSERT_EQ(refs_->allPlacedObjects.size(), 4u);
  AllLevelData db = saved();
  ASSERT_EQ(db.levelInfo.size(), 1u);
  const LevelData& l = db.levelInfo[0];
  ASSERT_EQ(l.allObjects.size(), 4u);
  // The first value of each object is the number stored for its kind name, such as 4 for Square_O
  // and 10 for rotator. The order of the objects is the order in the scene.
  EXPECT_EQ(l.allObjects[0], (BaseObject{4, {0.25f, 0.5f}, 89, {1.2f, 0.3f}}));
  EXPECT_EQ(l.allObjects[1], (BaseObject{10, {-1, -1}, 359, {2, 0.5f}}));
  EXPECT_EQ(l.allObjects[2], (BaseObject{13, {1, 1}, 0, {1, 1}}));
  EXPECT_EQ(l.allObjects[3], (BaseObject{2, {0, -2}, 359, {0.8f, 0.8f}}));
  EXPECT_EQ(l.glassPos, (Vector2D{1.25f, -3.5f}));
  EXPECT_EQ(l.tap, (TapClass{{-1.5f, 3}, static_cast<int>(DirectionOfTap::Left)}));
  EXPECT_EQ(l.levelHint, (std::vector<Vector2D>{{-2, 2.5f}, {-0.75f, 1.25f}, {0.5f, 0.125f}}));
}

TEST_F(Export, TheTransformsAreReadAtExportTimeNotFromTheFile) {
  addScene("1", sceneWith(0, {{"Circle_N", {0, 0}, 10, {1, 1}}}), 900);
  ASSERT_TRUE(runner_.start("1"));
  Entity* circle = refs_->allPlacedObjects.at(0).thisObject.get();
  ASSERT_NE(circle, nullptr);
  // The objects are moved after the scene was built, so the expected values below can only come
  // from the live transforms: the turn set to 200.6 is saved as 200, not as the 10 of the record.
  // Depth is not saved; only x and y are.
  circle->setPosition({0.5f, -0.75f, 0});
  circle->setRotation(200.6f);
  circle->setLocalScale({0.5f, 2, 1});
  refs_->glassRef.get()->setPosition({-1, -3, 0});
  refs_->LoadLevelDataToJsonObject();
  const LevelData l = saved().levelInfo.at(0);
  EXPECT_EQ(l.allObjects.at(0), (BaseObject{6, {0.5f, -0.75f}, 200, {0.5f, 2}}));
  EXPECT_EQ(l.glassPos, (Vector2D{-1, -3}));
}

// A level is still appended when there is nothing to list, with both lists empty, and the tap is
// exported as usual.
TEST_F(Export, AnEmptySceneStoresNoObjectsAndNoHint) {
  exportScene("1", sceneWith(90, {}, {}));
  AllLevelData db = saved();
  ASSERT_EQ(db.levelInfo.size(), 1u);
  EXPECT_TRUE(db.levelInfo[0].allObjects.empty());
  EXPECT_TRUE(db.levelInfo[0].levelHint.empty());
  EXPECT_EQ(db.levelInfo[0].tap.dir, static_cast<int>(DirectionOfTap::Right));
}

TEST_F(Export, EachExportAppendsOneLevelAndKeepsTheOthers) {
  AllLevelData before;
  // The values are in the order tap, glass position, objects, hint. One filled level and one
  // default level are stored first, so the comparisons below show that both come through reading
  // and rewriting unchanged.
  before.levelInfo.push_back(LevelData{{{1, 2}, 2}, {0, -3}, {{3, {0, 0}, 45, {1, 1}}}, {{0, 1}, {1, 0}}});
  before.levelInfo.push_back(LevelData{});
  ASSERT_TRUE(files::writeText(database_, writeLevelDatabase(before)));
  // The capture starts before the first export, so that the text logged by either export can be
  // found in it.
  log::Capture capture;
  exportScene("1", sceneWith(0));
  // No frame runs between the two exports. A scene load asked for by the first one waits for a
  // frame, so refs_ still belongs to a live scene here.
  refs_->LoadLevelDataToJsonObject();  // the same scene twice: appended twice, nothing detects it
  AllLevelData db = saved();
  ASSERT_EQ(db.levelInfo.size(), 4u);
  EXPECT_EQ(db.levelInfo[0], before.levelInfo[0]);
  EXPECT_EQ(db.levelInfo[1], before.levelInfo[1]);
  EXPECT_EQ(db.levelInfo[2], db.levelInfo[3]);
  // The file is the writer's compact text, and the whole document went to the log.
  EXPECT_EQ(files::readText(database_).value_or(""), writeLevelDatabase(db));
  EXPECT_TRUE(capture.has(writeLevelDatabase(db)));
}

// A missing file and an unusable one both lead to a new database with just the exported level, but
// with different log messages. Only the unusable text has something to keep, and it goes to a
// backup file.
TEST_F(Export, AMissingOrBrokenDatabaseStartsANewOneAndKeepsTheBrokenText) {
  {
    log::Capture capture;
    exportScene("1", sceneWith(0));
    EXPECT_EQ(saved().levelInfo.size(), 1u);
    EXPECT_TRUE(capture.has(kExportNewDatabaseLog));
  }
  // The three texts fail in different ways: JSON cut off in the middle, an empty file, and valid
  // JSON whose levelInfo is not a list.
  for (const std::string& broken : {std::string(R"({"levelInfo":[{"tap":)"), std::string(""),
                                   std::string(R"({"levelInfo":"none"})")}) {
    ASSERT_TRUE(files::writeText(database_, broken));
    log::Capture capture;
    refs_->LoadLevelDataToJsonObject();
    EXPECT_EQ(saved().levelInfo.size(), 1u) << broken;
    EXPECT_TRUE(capture.contains(kExportBrokenDatabaseLog)) << broken;
    fs::path backup = database_;
    // The += operator on a path appends without a separator, so the backup sits beside the
    // database with .bak after its full name. Each round replaces the backup of the round before.
    backup += ".bak";
    // The fallback is "-" and not an empty string, because one of the broken texts is itself empty
    // and a missing backup would otherwise pass as a match.
    EXPECT_EQ(files::readText(backup).value_or("-"), broken);
  }
}

TEST_F(Export, TheChainLoadsTheNextNumberedSceneAndStopsAtFifty) {
  addScene("7", sceneWith(0), 907);
  addScene("8", sceneWith(90), 908);
  addScene("50", sceneWith(270), 950);
  // Scene "51" exists so that stopping at "50" is shown to be the rule of the chain and not the
  // lack of a next scene.
  addScene("51", sceneWith(0), 951);
  ASSERT_TRUE(runner_.start("7"));
  refs_->LoadLevelDataToJsonObject();
  // The export only asks for the next scene; the change happens in the next frame, which is why
  // the name is checked after runner_.frame().
  EXPECT_TRUE(engine_.sceneLoadPending());
  runner_.frame();
  EXPECT_EQ(engine_.activeScene().name, "8");

  ASSERT_TRUE(runner_.start("50"));
  refs_->LoadLevelDataToJsonObject();
  EXPECT_FALSE(engine_.sceneLoadPending()) << "scene \"50\" is the last";
  runner_.frame();
  EXPECT_EQ(engine_.activeScene().name, "50");
  AllLevelData db = saved();
  // Scene "8" was loaded but its export was not run, so the database holds "7" and "50". The
  // second level is the one turned by 270, which gives Left.
  ASSERT_EQ(db.levelInfo.size(), 2u);
  EXPECT_EQ(db.levelInfo[1].tap.dir, static_cast<int>(DirectionOfTap::Left));
}

TEST_F(Export, ALongerChainGoesOnPastFiftyToItsOwnLastScene) {
  addScene("50", sceneWith(270), 950);
  addScene("51", sceneWith(0), 951);
  ASSERT_TRUE(runner_.start("50"));
  // This has to be set before the export, which decides during the call whether to ask for another
  // scene.
  refs_->lastScene = "51";
  refs_->LoadLevelDataToJsonObject();
  EXPECT_TRUE(engine_.sceneLoadPending());
  runner_.frame();
  EXPECT_EQ(engine_.activeScene().name, "51");
  // Loading "51" built a new exporter, and refs_ now points to it. The value set on the exporter
  // of "50" does not carry over, so it is set again.
  refs_->lastScene = "51";
  refs_->LoadLevelDataToJsonObject();
  EXPECT_FALSE(engine_.sceneLoadPending()) << "scene \"51\" is the last of this chain";
  EXPECT_EQ(saved().levelInfo.size(), 2u);
}

// The level is saved before the name matters: a name that is not a number ends the chain with a
// log message, but the exported level stays in the database.
TEST_F(Export, ASceneNotNamedByANumberWritesButLoadsNothing) {
  addScene("Sandbox", sceneWith(0), 960);
  ASSERT_TRUE(runner_.start("Sandbox"));
  log::Capture capture;
  refs_->LoadLevelDataToJsonObject();
  EXPECT_EQ(saved().levelInfo.size(), 1u);
  EXPECT_FALSE(engine_.sceneLoadPending());
  EXPECT_TRUE(capture.contains(kExportBadSceneNameLog));
}

// ---------------------------------------------------------------------------------------------
// Authoring files and the export command's chain

class ExportChain : public testing::Test {
 protected:
  void SetUp() override { dir_ = makeTempFolder("brim-export-chain"); }
  void TearDown() override { fs::remove_all(dir_); }
  void writeScene(int n, const std::string& text) {
    ASSERT_TRUE(files::writeText(authoringScenePath(dir_, n), text));
  }
  // std::to_string prints six decimals, which holds quarters exactly: for n = 1 the x is written
  // as 0.250000. The turn of 12.5 is there to be cut to 12 by the export.
  static std::string sceneText(int n) {
    // Level n: the tap turned by 90 n degrees, one square at x = n / 4.
    return R"({"teaches":"test","tap":{"pos":{"x":-1,"y":3},"rotation":)" + std::to_string(90 * n) +
           R"(},"glass":{"x":1,"y":-3.5},"objects":[{"kind":"Square_N","pos":{"x":)" + std::to_string(n * 0.25) +
           R"(,"y":0},"rotation":12.5,"scale":{"x":2,"y":0.25}}],"hint":[{"x":0,"y":1},{"x":1,"y":0}]})";
  }
  fs::path dir_;
};

TEST_F(ExportChain, AuthoringFilesParseAndRefuseUnknownKinds) {
  std::string why;
  auto scene = parseAuthoringScene(sceneText(2), &why);
  ASSERT_TRUE(scene) << why;
  EXPECT_EQ(scene->tap.rotation, 180);
  ASSERT_EQ(scene->objects.size(), 1u);
  EXPECT_EQ(scene->objects[0].scale, (Vector2D{2, 0.25f}));
  // A kind that is unknown, or not a string, refuses the whole scene instead of skipping the
  // object. The message names the unknown kind so that the author can find it.
  EXPECT_FALSE(parseAuthoringScene(R"({"objects":[{"kind":"Hexagon"}]})", &why));
  EXPECT_NE(why.find("Hexagon"), std::string::npos);
  EXPECT_FALSE(parseAuthoringScene(R"({"objects":[{"kind":3}]})", &why));
  EXPECT_FALSE(parseAuthoringScene("{\"tap\":", &why));
  EXPECT_EQ(kindFromName("line_Rotator_C"), 12);
  // Kind names are matched with their exact case: Square_N is a kind, square_n is not.
  EXPECT_EQ(kindFromName("square_n"), std::nullopt);
}

TEST_F(ExportChain, ExportsEverySceneInOrderFromAnEmptyDatabase) {
  for (int n = 1; n <= 4; ++n) writeScene(n, sceneText(n));
  // The result is taken from out.text, so this test needs no output file. Parsing it shows that
  // the returned text is a complete database.
  ExportOutcome out = exportLevels({.authoring = dir_, .last = 4});
  ASSERT_TRUE(out.ok) << out.error;
  auto db = parseLevelDatabase(out.text);
  ASSERT_TRUE(db);
  ASSERT_EQ(db->levelInfo.size(), 4u);
  // The stored numbers are 0 for Right, 1 for Down and 2 for Left. The last scene is turned by a
  // full 360, which counts as no turn and gives Down.
  const int wantDir[4] = {0, 1, 2, 1};  // 90, 180, 270, 360 degrees
  for (int n = 1; n <= 4; ++n) {
    const LevelData& l = db->levelInfo[static_cast<std::size_t>(n - 1)];
    EXPECT_EQ(l.tap.dir, wantDir[n - 1]) << n;
    ASSERT_EQ(l.allObjects.size(), 1u);
    EXPECT_EQ(l.allObjects[0], (BaseObject{3, {n * 0.25f, 0}, 12, {2, 0.25f}})) << n;
  }
}

TEST_F(ExportChain, WithNoLastSceneEveryNumberedSceneOfTheFolderIsExported) {
  EXPECT_EQ(countAuthoringScenes(dir_), 0);
  // Without a last scene the length comes from counting the folder. A count of zero is reported as
  // an error, not as a successful export of an empty database.
  ExportOutcome none = exportLevels({.authoring = dir_});
  EXPECT_FALSE(none.ok);
  EXPECT_NE(none.error.find("no scene"), std::string::npos) << none.error;
  // 1 to 3 in a row, then a gap: 5 is not part of the chain.
  for (int n : {1, 2, 3, 5}) writeScene(n, sceneText(n));
  EXPECT_EQ(countAuthoringScenes(dir_), 3);
  ExportOutcome out = exportLevels({.authoring = dir_});
  ASSERT_TRUE(out.ok) << out.error;
  EXPECT_EQ(out.levels, 3);
}

TEST_F(ExportChain, ABrokenSceneStopsTheChainAndTheCommandWritesNothing) {
  writeScene(1, sceneText(1));
  writeScene(2, R"({"objects":[{"kind":"Hexagon"}]})");
  writeScene(3, sceneText(3));
  ExportOutcome out = exportLevels({.authoring = dir_, .last = 3});
  EXPECT_FALSE(out.ok);
  // Only scene 1 was exported before the chain stopped. Scene 3 is valid but is not reached, and
  // the error names scene 2.
  EXPECT_EQ(out.levels, 1);
  EXPECT_NE(out.error.find("scene \"2\""), std::string::npos) << out.error;

  const fs::path target = dir_ / "shipped.json";
  ASSERT_TRUE(files::writeText(target, "the shipped text"));
  // The exit code is 1 and the target keeps its text even though scene 1 could be exported, so the
  // target may be written only after the whole chain has succeeded.
  EXPECT_EQ(runExportLevelsCommand({"--authoring", dir_.string(), "--out", target.string(), "--last", "3"}), 1);
  EXPECT_EQ(files::readText(target).value_or(""), "the shipped text");

  writeScene(2, sceneText(2));
  // With --check the command returns 1 when the target differs from a fresh export, as it does
  // here, and 0 once the run on the next line has written it. Bad arguments return 2, apart from
  // both.
  EXPECT_EQ(runExportLevelsCommand({"--authoring", dir_.string(), "--out", target.string(), "--last", "3", "--check"}), 1);
  EXPECT_EQ(runExportLevelsCommand({"--authoring", dir_.string(), "--out", target.string(), "--last", "3"}), 0);
  auto db = parseLevelDatabase(files::readText(target).value_or(""));
  ASSERT_TRUE(db);
  EXPECT_EQ(db->levelInfo.size(), 3u);
  EXPECT_EQ(runExportLevelsCommand({"--authoring", dir_.string(), "--out", target.string(), "--last", "3", "--check"}), 0);
  EXPECT_EQ(runExportLevelsCommand({"--last", "zero"}), 2);
}

}  // namespace
