// The level builder on the game's own level scene and templates: objects placed from their records,
// the third child of the rotator kinds held at 0.3 world size, the tap turned and mirrored by
// direction, the external collider moved onto the tap, the hint polyline, the camera swap and the
// tutorial. The scene is only loaded, never stepped, so what is checked is what the builder did.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "app/level_scene.h"
#include "app/level_templates.h"
#include "app/platform_setup.h"
#include "level_data/data_handler.h"
#include "level_data/level_builder.h"
#include "level_data/level_database.h"
#include "platform/engine.h"
#include "platform/files.h"
#include "platform/log.h"
#include "platform/loop.h"
#include "platform/prefs.h"
#include "platform/render.h"
#include "platform/settings.h"
#include "temp_folder.h"
#include "tools/headless.h"

using namespace brim;

namespace {

// Builds levels from small hand-made databases and compares the entities in the loaded scene with
// the records they came from. A test fills an AllLevelData, play hands it to the DataHandler as
// JSON together with a level number, and starting the scene makes the builder read both. The
// results are then looked up by name, tag or component. The DataHandler stays alive from one scene
// load to the next, so a test can play several levels in a row.
constexpr float kEps = 1e-5f;

// Compares axis by axis, with `what` labelling a failure. The tolerance is absolute:
// single-precision values near 270 or 300 lie about 3e-5 apart, so angles of that size have to
// match exactly.
void expectVec(Vec3 got, Vec3 want, const std::string& what) {
  EXPECT_NEAR(got.x, want.x, kEps) << what;
  EXPECT_NEAR(got.y, want.y, kEps) << what;
  EXPECT_NEAR(got.z, want.z, kEps) << what;
}

class LevelBuilderTest : public testing::Test {
 protected:
  // The data folder, prefs and settings are replaced before the holder exists, because its first
  // frame is when it loads its database. By then it can only find an empty folder and default
  // settings. Templates and the level scene are registered here too, since starting "Level" later
  // depends on them.
  void SetUp() override {
    files::setDataFolder(temp_.path());
    reopenPrefs();
    overrideSettings(Settings{});  // offline
    app::installPlatform(engine_, headlessPlatform(false));
    engine_.renderingEnabled = false;
    registerLevelTemplates(engine_);
    registerLevelScene(engine_);
    engine_.beginBuild();
    // Created outside any scene load, and still there after each one: the test of the built-in
    // levels counts it among the fixed roots.
    holder_ = engine_.create("DataHandler")->add<DataHandler>();
    engine_.endBuild();
    runner_.frame();  // the holder starts with the built-in database
    ASSERT_EQ(DataHandler::Data, holder_);
  }
  // Settings, prefs and folders are reached through free functions and outlive the fixture, so
  // they are put back here for the next test.
  void TearDown() override {
    resetSettings();
    reopenPrefs();
    files::resetFolders();
  }

  // Loads the level scene for level `n` of `db` (the builder runs during the load).
  void play(const AllLevelData& db, int n) {
    // The records travel as text, so each test that uses play also passes through the writer and
    // the parser. Level numbers start at 1: n = 1 plays levelInfo[0]. A number past the end is
    // allowed and is used to test that case.
    holder_->jsonStr = writeLevelDatabase(db);
    holder_->currentLevel = n;
    ASSERT_TRUE(runner_.start("Level"));
  }
  LoadLevelInScene* builder() { return engine_.findComponent<LoadLevelInScene>(); }
  // Looks at scene roots only, so a child with the same name is not counted. Matches keep the
  // order of the roots, and the placement test relies on that order following the records.
  std::vector<Entity*> objectsNamed(const char* name) {
    std::vector<Entity*> out;
    for (Entity* e : engine_.roots())
      if (e->name() == name) out.push_back(e);
    return out;
  }
  // An entity and all that lies below it, active or not.
  static std::size_t treeSize(const Entity* e) {
    std::size_t n = 1;
    for (const Entity* c : e->children()) n += treeSize(c);
    return n;
  }

  test::TempFolder temp_{"brim-builder"};
  Engine engine_;
  Runner runner_{engine_};
  DataHandler* holder_ = nullptr;
};

// Gives a level a fixed glass position and a three-point hint, so that a test states only the
// objects or the tap it cares about. The glass and hint tests expect these very numbers, so a
// change here has to be made there too.
LevelData levelWith(std::vector<BaseObject> objects, TapClass tap = {{1, 2}, 1}) {
  LevelData l;
  l.tap = tap;
  l.glassPos = {-1.25f, -3.5f};
  l.allObjects = std::move(objects);
  l.levelHint = {{-2, 1}, {0, 0.5f}, {1.5f, -1}};
  return l;
}

TEST_F(LevelBuilderTest, PlacesObjectsFromTheirRecords) {
  AllLevelData db;
  // The first level is empty and the second holds the objects, so finding them also proves that
  // the right level was picked. Two records share kind 3 to show that each record gets its own
  // object.
  db.levelInfo = {levelWith({}),
                  levelWith({{3, {0.5f, 1.5f}, 45, {2, 0.5f}}, {3, {-1, -2}, 300, {1, 1}},
                             {7, {2, 0}, 0, {0.5f, 0.75f}}, {9, {-2, 3}, 0, {2, 0.5f}}})};
  play(db, 2);
  // The builder keeps the index into levelInfo, one below the level number: level 2 gives 1.
  EXPECT_EQ(builder()->level, 1);
  auto squares = objectsNamed("Square_N");
  ASSERT_EQ(squares.size(), 2u) << "one object per record, at the scene root";
  expectVec(squares[0]->position(), {0.5f, 1.5f, 0}, "position");
  expectVec(squares[0]->euler(), {0, 0, 45}, "rotation");
  // A record has only x and y, so the z of the scale comes out as 0, not 1.
  expectVec(squares[0]->localScale(), {2, 0.5f, 0}, "scale");
  expectVec(squares[1]->position(), {-1, -2, 0}, "second position");
  EXPECT_NEAR(squares[1]->rotation(), 300, kEps);
  auto circles = objectsNamed("Circle_O");
  ASSERT_EQ(circles.size(), 1u);
  EXPECT_EQ(circles[0]->tag(), "Obstacle");
  expectVec(circles[0]->localScale(), {0.5f, 0.75f, 0}, "circle scale");
  // No other kind is treated specially: its children keep their scale (the vent's steam).
  auto vents = objectsNamed("vapour");
  ASSERT_EQ(vents.size(), 1u);
  ASSERT_NE(vents[0]->child(0), nullptr);
  expectVec(vents[0]->localScale(), {2, 0.5f, 0}, "vent scale");
  expectVec(vents[0]->child(0)->localScale(), {1, 1, 1}, "plain child");
}

TEST_F(LevelBuilderTest, LevelWithoutObjectsBuildsOnlyTheFixedParts) {
  AllLevelData db;
  db.levelInfo = {levelWith({})};
  std::size_t before = 0;
  // Has the contents of the level scene but notes the entity count at the end of the build, before
  // the builder has added anything. The old camera is only switched off by the swap and still
  // counts, so the new camera's tree is the whole difference.
  engine_.registerScene("Empty", 3, [&](Engine& e) {
    buildLevelScene(e);
    before = e.entityCount();
  });
  holder_->jsonStr = writeLevelDatabase(db);
  holder_->currentLevel = 1;
  ASSERT_TRUE(runner_.start("Empty"));
  // Scene build plus the camera template (with its win effects): nothing else was created.
  Entity* camera2 = engine_.find(kMainCameraTemplate);
  ASSERT_NE(camera2, nullptr);
  EXPECT_EQ(engine_.entityCount(), before + treeSize(camera2));
}

TEST_F(LevelBuilderTest, RotatorKindsKeepTheirThirdChildAtFixedWorldSize) {
  AllLevelData db;
  db.levelInfo = {levelWith({{10, {0, 0}, 30, {2, 0.5f}},
                             {12, {1, 1}, 0, {1, 1}},
                             {13, {-1, 1}, 90, {4, 0.25f}},
                             {0, {0, -1}, 0, {2, 0.5f}}})};
  play(db, 1);
  struct Case {
    const char* name;
    Vec3 childScale;
  };
  // The child's local scale is 0.3 divided by the parent's scale on each axis. For the rotator
  // that is 0.3 / 2 = 0.15 and 0.3 / 0.5 = 0.6; for line_Rotator_E it is 0.3 / 4 = 0.075 and 0.3 /
  // 0.25 = 1.2.
  const Case cases[] = {{"rotator", {0.15f, 0.6f, 0}},
                        {"line_Rotator_C", {0.3f, 0.3f, 0}},
                        {"line_Rotator_E", {0.075f, 1.2f, 0}}};
  for (const Case& c : cases) {
    auto found = objectsNamed(c.name);
    ASSERT_EQ(found.size(), 1u) << c.name;
    Entity* third = found[0]->child(2);
    ASSERT_NE(third, nullptr);
    expectVec(third->localScale(), c.childScale, c.name);
    EXPECT_NEAR(third->lossyScale().x, 0.3f, kEps) << c.name;
    EXPECT_NEAR(third->lossyScale().y, 0.3f, kEps) << c.name;
    // Only the third child is compensated. The second keeps scale 1 and so stretches with its
    // parent.
    expectVec(found[0]->child(1)->localScale(), {1, 1, 1}, std::string(c.name) + " second child");
  }
}

TEST_F(LevelBuilderTest, TapTurnsByDirectionAndTheExternalColliderFollows) {
  struct Case {
    int dir;
    float rotation;
    Vec3 scale;
  };
  // Direction 0 turns the tap by 90 degrees, and 2 turns it by 270 and mirrors it through a
  // negative x scale. Direction 1 leaves it upright, and so do 3 and -1, which shows that values
  // outside the known ones fall back to no turn.
  const Case cases[] = {{0, 90, {0.35f, 0.35f, 0.35f}},
                        {1, 0, {0.35f, 0.35f, 0.35f}},
                        {2, 270, {-0.35f, 0.35f, 0.35f}},
                        {3, 0, {0.35f, 0.35f, 0.35f}},
                        {-1, 0, {0.35f, 0.35f, 0.35f}}};
  for (const Case& c : cases) {
    SCOPED_TRACE("dir " + std::to_string(c.dir));
    AllLevelData db;
    db.levelInfo = {levelWith({}, {{1.5f, 3.25f}, c.dir})};
    play(db, 1);
    Entity* tap = engine_.find(kTapTemplateName);
    Entity* ext = engine_.find(kExternalColliderTemplateName);
    ASSERT_TRUE(tap && ext);
    expectVec(tap->position(), {1.5f, 3.25f, 0}, "tap position");
    expectVec(tap->euler(), {0, 0, c.rotation}, "tap rotation");
    expectVec(tap->localScale(), c.scale, "tap scale");
    // Compared with the tap itself rather than with numbers, since the rule is that the two
    // coincide whatever the direction.
    expectVec(ext->position(), tap->position(), "collider position");
    expectVec(ext->euler(), tap->euler(), "collider rotation");
    expectVec(ext->localScale(), c.scale, "collider scale, mirroring included");
    Entity* glass = engine_.find(kGlassTemplateName);
    expectVec(glass->position(), {-1.25f, -3.5f, 0}, "glass");
    expectVec(engine_.findWithTag("GlassParent")->position(), {-1.25f, -3.5f, 0}, "glass body moves along");
  }
}

TEST_F(LevelBuilderTest, HintLineTakesTheRecordsPoints) {
  AllLevelData db;
  db.levelInfo = {levelWith({}), levelWith({})};
  // Only the second level loses its hint. Playing it after the first also shows that no points of
  // the earlier level remain.
  db.levelInfo[1].levelHint.clear();
  play(db, 1);
  auto* line = engine_.findWithTag("Hint")->get<LineRenderer>();
  ASSERT_NE(line, nullptr);
  ASSERT_EQ(line->pointCount(), 3);
  expectVec(line->point(0), {-2, 1, 0}, "p0");
  expectVec(line->point(1), {0, 0.5f, 0}, "p1");
  expectVec(line->point(2), {1.5f, -1, 0}, "p2");
  play(db, 2);
  // Looked up again because the second load builds the scene anew, and the earlier pointer belongs
  // to the previous one.
  line = engine_.findWithTag("Hint")->get<LineRenderer>();
  EXPECT_EQ(line->pointCount(), 0) << "an empty hint gives a line with no points";
}

TEST_F(LevelBuilderTest, CameraSwapAndTutorialOnLevelOneOnly) {
  AllLevelData db;
  db.levelInfo = {levelWith({}), levelWith({})};
  play(db, 1);
  // The swap deactivates the scene's own camera instead of removing it, and a plain find passes
  // over inactive entities.
  Entity* scenesCamera = engine_.findIncludingInactive(kMainCameraName);
  ASSERT_NE(scenesCamera, nullptr);
  EXPECT_FALSE(scenesCamera->activeSelf());
  Entity* camera = engine_.find(kMainCameraTemplate);
  ASSERT_NE(camera, nullptr);
  expectVec(camera->position(), {0, 0, -10}, "at the template's own position");
  EXPECT_EQ(Camera::main(), camera->get<Camera>());
  Entity* tutorial = engine_.findIncludingInactive(kAnimationTemplateName);
  ASSERT_NE(tutorial, nullptr);
  EXPECT_TRUE(tutorial->activeInHierarchy());

  play(db, 2);
  // The tutorial entity exists on level 2 as well; only its active state depends on the level.
  tutorial = engine_.findIncludingInactive(kAnimationTemplateName);
  EXPECT_FALSE(tutorial->activeInHierarchy());
  EXPECT_EQ(engine_.findAllWithTag("MainCamera").size(), 1u) << "one camera after the swap";
}

TEST_F(LevelBuilderTest, CameraSwapWithoutMainCameraChangesNothing) {
  // The swap component is tried alone, first in a scene with no main camera and then in one that
  // has it. The second half shows that the first leaves the camera out for want of a main camera,
  // not because the component never ran.
  engine_.registerScene("Bare", 5, [](Engine& e) {
    e.create("Something");
    e.create("Swapper")->add<StartMainCamera>();
  });
  ASSERT_TRUE(runner_.start("Bare"));
  EXPECT_EQ(engine_.find(kMainCameraTemplate), nullptr);
  EXPECT_NE(engine_.find("Something"), nullptr);

  engine_.registerScene("WithCamera", 6, [](Engine& e) {
    e.instantiate(kMainCameraName);
    e.create("Swapper")->add<StartMainCamera>();
  });
  ASSERT_TRUE(runner_.start("WithCamera"));
  EXPECT_NE(engine_.find(kMainCameraTemplate), nullptr);
  EXPECT_EQ(engine_.find(kMainCameraName), nullptr);
}

TEST_F(LevelBuilderTest, BadDataIsLoggedNotBuilt) {
  AllLevelData db;
  // Kinds 14 and -2 lie just outside and below the valid range. The rotator's x scale of 0 would
  // make its third child's scale 0.3 / 0, which is infinite. The valid kind 4 comes last, to prove
  // that building goes on after the bad records.
  db.levelInfo = {levelWith({{14, {0, 0}, 0, {1, 1}}, {-2, {0, 0}, 0, {1, 1}},
                             {10, {0, 0}, 0, {0, 1}}, {4, {1, 1}, 0, {1, 1}}})};
  {
    log::Capture capture;
    play(db, 1);
    EXPECT_TRUE(capture.contains("object kind 14 has no template"));
    EXPECT_TRUE(capture.contains("object kind -2 has no template"));
    EXPECT_TRUE(capture.contains("zero scale"));
    EXPECT_EQ(objectsNamed("Square_O").size(), 1u) << "the valid objects are still built";
    EXPECT_TRUE(std::isfinite(objectsNamed("rotator")[0]->child(2)->localScale().x));
  }
  {
    log::Capture capture;
    play(db, 2);
    EXPECT_TRUE(capture.contains("there is no level 2 in a database of 1"));
    EXPECT_NE(engine_.find(kMainCameraTemplate), nullptr) << "the camera is still swapped";
  }
  {
    log::Capture capture;
    // Set directly, because play can only hand over text from the writer, which is well formed.
    // The tutorial still appears: it follows the level number, not the data.
    holder_->jsonStr = "{\"levelInfo\":[";
    holder_->currentLevel = 1;
    ASSERT_TRUE(runner_.start("Level"));
    EXPECT_TRUE(capture.contains("the level database is not usable"));
    EXPECT_TRUE(engine_.findIncludingInactive(kAnimationTemplateName)->activeInHierarchy());
  }
}

// The built-in database builds every level with no log line.
TEST_F(LevelBuilderTest, EveryBuiltInLevelBuilds) {
  ASSERT_GT(holder_->maxLevel, 0);
  // Kept aside because play overwrites the holder's text; it is put back before the loop.
  const std::string builtIn = holder_->jsonStr;
  auto db = parseLevelDatabase(builtIn);
  ASSERT_TRUE(db);
  // The roots of a level without objects: the holder, the scene's own objects and the swapped-in
  // camera.
  AllLevelData empty;
  empty.levelInfo = {levelWith({})};
  play(empty, 1);
  const std::size_t fixedRoots = engine_.roots().size();
  holder_->jsonStr = builtIn;
  for (int n = 1; n <= holder_->maxLevel; ++n) {
    log::Capture capture;
    holder_->currentLevel = n;
    ASSERT_TRUE(runner_.start("Level"));
    // The message after << is evaluated only when the check fails, so lines()[0] is not read from
    // an empty list.
    EXPECT_TRUE(capture.lines().empty()) << "level " << n << ": " << capture.lines()[0].text;
    // Each record must add exactly one root: a level with five objects has fixedRoots + 5. Fewer
    // means a skipped record, more means a stray entity.
    EXPECT_EQ(engine_.roots().size(),
              fixedRoots + db->levelInfo[static_cast<std::size_t>(n - 1)].allObjects.size());
  }
}

}  // namespace
