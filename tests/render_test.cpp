// Rendering headless on the software renderer: pictures checked at chosen pixels, the camera's
// mapping, visibility reports, textures and their PNG form.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "platform/engine.h"
#include "platform/log.h"
#include "platform/loop.h"
#include "platform/render.h"
#include "platform/window.h"
#include "temp_folder.h"

namespace brim {
namespace {

// Builds small scenes in a headless engine, steps them by whole frames and checks the captured
// picture or the reports that come back. The fixture owns the engine and a tagged main camera.
// Scene tests add entities, run a frame so that a picture exists, capture it and read pixels
// through the same camera mapping the scene was drawn with. The visibility tests share that setup
// but turn drawing off and count callbacks instead. The texture tests at the end need no engine
// and work on pixel data alone.
constexpr Color kBg{0.1f, 0.2f, 0.3f, 1};

// Colours compared in 0-255 steps with a small tolerance.
::testing::AssertionResult near(Color got, Color want, float tol = 3.0f / 255) {
  // Alpha is compared as well, so a right colour with the wrong opacity fails. A NaN channel also
  // fails, because its comparison is false.
  if (std::fabs(got.r - want.r) <= tol && std::fabs(got.g - want.g) <= tol && std::fabs(got.b - want.b) <= tol &&
      std::fabs(got.a - want.a) <= tol)
    return ::testing::AssertionSuccess();
  // Channels are printed times 255, the same steps the tolerance is written in.
  return ::testing::AssertionFailure() << "got (" << got.r * 255 << ", " << got.g * 255 << ", " << got.b * 255
                                       << ", " << got.a * 255 << ") want (" << want.r * 255 << ", "
                                       << want.g * 255 << ", " << want.b * 255 << ", " << want.a * 255 << ")";
}

// Works out the expected blend for straight (not premultiplied) alpha and takes dst as opaque,
// hence the fixed result alpha of 1. Half-transparent black over kBg gives (0.05, 0.1, 0.15, 1).
Color over(Color src, Color dst) {
  float a = src.a;
  return {src.r * a + dst.r * (1 - a), src.g * a + dst.g * (1 - a), src.b * a + dst.b * (1 - a), 1};
}

struct RenderFixture : ::testing::Test {
  // Must stay above runner: members are built in declaration order, and runner is constructed from
  // this engine.
  Engine engine;
  Runner runner{engine};
  // This and cam are plain pointers that the fixture never deletes; both are null until SetUp has
  // run.
  Renderer* r = nullptr;
  Camera* cam = nullptr;

  void SetUp() override {
    // The display goes in before renderer() is asked for and before any frame runs.
    installDisplay(engine, WindowDef{.headless = true});
    r = &renderer();
    Entity* c = engine.create("Main Camera");
    c->setTag("MainCamera");
    // orthographicSize is half the view height, so 5 shows 10 world units over 960 pixels, or 96
    // pixels per unit. With the camera at the origin, world (x, y) lands on pixel (270 + 96x, 480
    // - 96y).
    cam = c->add<Camera>(CameraDef{.orthographicSize = 5, .background = kBg});
  }

  // With no texture given, the sprite is drawn as a plain block of its colour. The texture is
  // taken by value and moved into the definition.
  Entity* sprite(const char* name, Vec2 at, Color c, int order, Texture t = {}) {
    Entity* e = engine.create(name);
    e->setPosition({at.x, at.y, 0});
    e->add<SpriteRenderer>(SpriteDef{.texture = std::move(t), .color = c, .sortingOrder = order});
    return e;
  }

  // Maps the point with the camera as it stands now, so the camera must not have moved since the
  // shot was taken. Fractions are cut off: world (0, 2.06) maps to y = 282.24 and reads row 282.
  Color at(const Texture& shot, Vec2 world) {
    Vec2 p = cam->worldToScreen({world.x, world.y, 0});
    return shot.pixel(static_cast<int>(p.x), static_cast<int>(p.y));
  }
};

TEST_F(RenderFixture, KnownSceneHasTheExpectedPixels) {
  EXPECT_TRUE(r->headless());
  Entity* le = engine.create("Line");
  auto* line = le->add<LineRenderer>(LineDef{.points = {{-2, 2, 0}, {2, 2, 0}},
                                             .startWidth = 0.2f,
                                             .endWidth = 0.2f,
                                             .startColor = {1, 0, 0, 1},
                                             .endColor = {1, 0, 0, 1},
                                             .capVertices = 90});
  // A bent polyline: the join must be filled.
  Entity* be = engine.create("Bent");
  be->add<LineRenderer>(LineDef{.points = {{-2, 0.5f, 0}, {0, 0.5f, 0}, {0, -1, 0}},
                                .startWidth = 0.3f,
                                .endWidth = 0.3f,
                                .startColor = {1, 1, 0, 1},
                                .endColor = {1, 1, 0, 1},
                                .capVertices = 16});
  // Blue is created first but has the higher order, so it lies over green; the later of two sprites
  // with equal order lies on top.
  sprite("Blue", {0.25f, -2}, {0, 0, 1, 1}, 2);
  sprite("Green", {-0.25f, -2}, {0, 1, 0, 1}, 1);
  sprite("White", {-2, -3.5f}, {1, 1, 1, 1}, 0);
  sprite("Magenta", {-1.6f, -3.5f}, {1, 0, 1, 1}, 0);
  // A round picture: its corners are transparent.
  sprite("Disc", {2, -3.5f}, {1, 1, 1, 1}, 0, makeCircle(64, {1, 0.5f, 0, 1}));
  // The callback runs while a frame is drawn, so it has to be registered before the frame that is
  // captured. The rectangle is x, y, width, height in pixels and covers 20..120 by 20..60.
  r->addScreenLayer(0, [](Renderer& rr) { rr.fillScreenRect({20, 20, 100, 40}, {1, 1, 0, 1}); });

  runner.frames(1);
  Texture shot = r->capture();
  ASSERT_TRUE(shot.valid());
  EXPECT_EQ(shot.width(), 540);
  EXPECT_EQ(shot.height(), 960);

  const Color red{1, 0, 0, 1}, yellow{1, 1, 0, 1};
  // The line is 0.2 wide, so it reaches 0.1 either side of y = 2: 2.06 is inside and 2.3 is
  // outside.
  EXPECT_TRUE(near(at(shot, {0, 2}), red));
  EXPECT_TRUE(near(at(shot, {0, 2.06f}), red));
  EXPECT_TRUE(near(at(shot, {0, 2.3f}), kBg));
  EXPECT_TRUE(near(at(shot, {2.07f, 2}), red)) << "round cap";
  // The cap has radius 0.1 around (2, 2). This point is sqrt(0.07² + 0.08²) = 0.106 away, outside
  // the circle but inside the square a flat extension would fill.
  EXPECT_TRUE(near(at(shot, {2.07f, 2.08f}), kBg)) << "the cap is round, not square";
  // Neither segment's own rectangle covers this point: one ends at x = 0, the other starts at y =
  // 0.5. It lies 0.141 from the corner, within the half width of 0.15, so only a filled join
  // colours it.
  EXPECT_TRUE(near(at(shot, {0.1f, 0.6f}), yellow)) << "outer corner of the join";
  EXPECT_TRUE(near(at(shot, {-1, 0.5f}), yellow));
  EXPECT_TRUE(near(at(shot, {0, -0.5f}), yellow));
  EXPECT_TRUE(near(at(shot, {0.4f, 0.1f}), kBg));

  EXPECT_TRUE(near(at(shot, {0.1f, -2}), {0, 0, 1, 1})) << "higher order on top";
  EXPECT_TRUE(near(at(shot, {-0.6f, -2}), {0, 1, 0, 1}));
  EXPECT_TRUE(near(at(shot, {-1.8f, -3.5f}), {1, 0, 1, 1})) << "tie: later on top";
  EXPECT_TRUE(near(at(shot, {-2.4f, -3.5f}), {1, 1, 1, 1}));
  EXPECT_TRUE(near(at(shot, {2, -3.5f}), {1, 0.5f, 0, 1}));
  // Offset (0.45, 0.45) from the centre is 0.64 away, beyond a radius of 0.5 yet still inside the
  // sprite's square.
  EXPECT_TRUE(near(at(shot, {2.45f, -3.05f}), kBg)) << "transparent corner of the disc";

  EXPECT_TRUE(near(shot.pixel(70, 40), yellow)) << "screen layer";
  EXPECT_TRUE(near(shot.pixel(500, 900), kBg));

  // Moving the line moves its pixels (world space points).
  line->setPoint(0, {-2, 3, 0});
  line->setPoint(1, {2, 3, 0});
  runner.frames(1);
  shot = r->capture();
  // The old position must show background again, which proves the line was moved and not drawn a
  // second time.
  EXPECT_TRUE(near(at(shot, {0, 2}), kBg));
  EXPECT_TRUE(near(at(shot, {0, 3}), red));
}

TEST_F(RenderFixture, TranslucentLineBlendsOnceEvenAtItsCaps) {
  // The faint prediction line: the quad and both caps must not overlap, or the caps show darker.
  Color c{0, 0, 0, 0.5f};
  Entity* e = engine.create("PreDictLine");
  e->add<LineRenderer>(LineDef{.points = {{-1, 0, 0}, {1, 0.5f, 0}},
                               .startWidth = 0.3f,
                               .endWidth = 0.3f,
                               .startColor = c,
                               .endColor = c,
                               .capVertices = 90,
                               .sortingOrder = 2});
  runner.frames(1);
  Texture shot = r->capture();
  // Blending twice would give (0.025, 0.05, 0.075). That is about 19 steps off in blue, far beyond
  // the tolerance of 4.
  Color want = over(c, kBg);
  EXPECT_TRUE(near(at(shot, {0, 0.25f}), want, 4.0f / 255));
  // The end point itself, where the quad meets its cap and an overlap would show. The next two
  // points lie about 0.1 past the ends, inside the caps of radius 0.15.
  EXPECT_TRUE(near(at(shot, {-1, 0}), want, 4.0f / 255));
  EXPECT_TRUE(near(at(shot, {-1.1f, -0.02f}), want, 4.0f / 255));
  EXPECT_TRUE(near(at(shot, {1.1f, 0.52f}), want, 4.0f / 255));
}

TEST_F(RenderFixture, LocalSpaceLinesAndSpritesFollowTheirEntity) {
  Entity* parent = engine.create("Parent");
  parent->setPosition({1, 1, 0});
  // A quarter turn counter-clockwise takes local +x to world +y and local +y to world -x, which
  // gives the world positions noted below.
  parent->setRotation(90);
  Entity* child = engine.create("Child", parent);
  child->setLocalPosition({1, 0, 0});  // world (1, 2)
  child->add<SpriteRenderer>(SpriteDef{.size = {0.5f, 0.5f}, .color = {0, 1, 0, 1}});
  parent->add<LineRenderer>(LineDef{.points = {{0, 0, 0}, {0, 1, 0}},  // world (1,1) to (0,1)
                                    .useWorldSpace = false,
                                    .startWidth = 0.1f,
                                    .endWidth = 0.1f,
                                    .startColor = {1, 0, 0, 1},
                                    .endColor = {1, 0, 0, 1}});
  runner.frames(1);
  Texture shot = r->capture();
  EXPECT_TRUE(near(at(shot, {1, 2}), {0, 1, 0, 1}));
  EXPECT_TRUE(near(at(shot, {0.5f, 1}), {1, 0, 0, 1}));
  // Lies between the line and the child's square, which starts at y = 1.75. If the parent's
  // rotation were ignored, the line would run up through this point.
  EXPECT_TRUE(near(at(shot, {1, 1.5f}), kBg));
}

TEST_F(RenderFixture, ScreenClipsNestAndLayersDrawInOrder) {
  // The callbacks hold this by reference, so it has to outlive the frame that runs them.
  std::vector<int> order;
  r->addScreenLayer(5, [&](Renderer& rr) {
    order.push_back(5);
    rr.fillScreenRect({0, 0, 540, 960}, {1, 1, 1, 1});  // drawn over the world
  });
  int removed = r->addScreenLayer(7, [&](Renderer&) { order.push_back(7); });
  r->addScreenLayer(10, [&](Renderer& rr) {
    order.push_back(10);
    rr.pushScreenClip({100, 100, 200, 200});
    rr.pushScreenClip({200, 200, 200, 200});  // intersection: 200..300
    rr.fillScreenRect({0, 0, 540, 960}, {1, 0, 0, 1});
    rr.popScreenClip();
    rr.fillScreenRect({0, 0, 540, 960}, {0, 0, 1, 0.5f});  // clipped to 100..300
    rr.popScreenClip();
    rr.pushScreenClip({400, 400, 10, 10});
    rr.pushScreenClip({0, 0, 10, 10});  // no overlap: nothing shows
    rr.fillScreenRect({0, 0, 540, 960}, {0, 1, 0, 1});
    rr.popScreenClip();
    rr.popScreenClip();
  });
  // Removed before any frame runs, so layer 7 must never appear in the recorded order.
  r->removeScreenLayer(removed);
  runner.frames(1);
  Texture shot = r->capture();
  EXPECT_EQ(order, (std::vector<int>{5, 10}));
  // Inside both clips: red first, then half blue over it, giving (0.5, 0, 0.5). At (150, 150) only
  // the outer clip applies, so the blue lies over white.
  EXPECT_TRUE(near(shot.pixel(250, 250), over({0, 0, 1, 0.5f}, {1, 0, 0, 1})));
  EXPECT_TRUE(near(shot.pixel(150, 150), over({0, 0, 1, 0.5f}, {1, 1, 1, 1})));
  // Inside the second clip's own 200..400 range but outside the first. It stays white only if a
  // nested clip narrows the one around it and does not replace it.
  EXPECT_TRUE(near(shot.pixel(350, 350), {1, 1, 1, 1}));
  // This pixel and (405, 405) each lie in one of the two clips that do not meet, so green in
  // either would mean the intersection was not empty.
  EXPECT_TRUE(near(shot.pixel(5, 5), {1, 1, 1, 1}));
  EXPECT_TRUE(near(shot.pixel(405, 405), {1, 1, 1, 1}));

  // Drawing outside a layer is ignored with one log line.
  log::Capture logs;
  r->fillScreenRect({0, 0, 10, 10}, {0, 0, 0, 1});
  EXPECT_TRUE(logs.contains("outside a screen layer"));
}

TEST_F(RenderFixture, TexturesDrawnOnScreenKeepRegionAndTint) {
  // Left half red, right half blue.
  std::vector<std::uint8_t> px(4 * 2 * 4);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) {
      // Rows run one after another at four bytes per pixel: pixel (2, 1) starts at byte (1 * 4 +
      // 2) * 4 = 24. Green is never written and keeps the vector's zero.
      std::uint8_t* p = px.data() + (y * 4 + x) * 4;
      p[0] = x < 2 ? 255 : 0;
      p[2] = x < 2 ? 0 : 255;
      p[3] = 255;
    }
  Texture t = Texture::fromPixels(4, 2, px.data());
  r->addScreenLayer(0, [&](Renderer& rr) {
    rr.drawScreenTexture(t, {0, 0, 80, 40});
    // The region is in texture pixels, the target in screen pixels. Pixel 105 is near the target's
    // left edge and would be red if the whole texture were drawn.
    rr.drawScreenTextureRegion(t, {2, 0, 2, 2}, {100, 0, 40, 40});
    rr.drawScreenTexture(t, {200, 0, 80, 40}, {1, 1, 1, 0.5f});
    rr.drawScreenTexture(t, {300, 0, 80, 40}, {1, 1, 1, 1}, 180);
  });
  runner.frames(1);
  Texture shot = r->capture();
  EXPECT_TRUE(near(shot.pixel(10, 20), {1, 0, 0, 1}));
  EXPECT_TRUE(near(shot.pixel(70, 20), {0, 0, 1, 1}));
  EXPECT_TRUE(near(shot.pixel(105, 20), {0, 0, 1, 1})) << "region shows only the right half";
  EXPECT_TRUE(near(shot.pixel(210, 20), over({1, 0, 0, 0.5f}, kBg), 4.0f / 255));
  EXPECT_TRUE(near(shot.pixel(310, 20), {0, 0, 1, 1})) << "turned half a turn";
}

TEST_F(RenderFixture, CameraMapsScreenAndWorldBothWays) {
  EXPECT_EQ(r->screenSize(), (Vec2{540, 960}));
  Bounds v = cam->viewBounds();
  EXPECT_FLOAT_EQ(v.max.y - v.min.y, 10);
  // The height is fixed by the orthographic size and the width follows the screen shape: 10 * 540
  // / 960 = 5.625, so the left edge is at -2.8125.
  EXPECT_NEAR((v.max.x - v.min.x) / (v.max.y - v.min.y), 9.0f / 16, 1e-6);
  EXPECT_EQ(Camera::main(), cam);

  Vec3 tl = cam->screenToWorld({0, 0});
  EXPECT_NEAR(tl.x, -2.8125f, 1e-5);
  EXPECT_NEAR(tl.y, 5, 1e-5);
  EXPECT_EQ(tl.z, 0);
  cam->entity().setPosition({3, -1, -10});
  // The centre pixel maps to the camera's own x and y, so moving the camera shifts the mapping by
  // the same amount.
  Vec3 c = cam->screenToWorld({270, 480});
  EXPECT_NEAR(c.x, 3, 1e-5);
  EXPECT_NEAR(c.y, -1, 1e-5);
  for (Vec2 px : {Vec2{0, 0}, Vec2{540, 960}, Vec2{12.5f, 700.25f}}) {
    Vec2 back = cam->worldToScreen(cam->screenToWorld(px));
    EXPECT_NEAR(back.x, px.x, 1e-3);
    EXPECT_NEAR(back.y, px.y, 1e-3);
  }
  // y grows downward on screen, upward in the world.
  EXPECT_LT(cam->worldToScreen({3, 0, 0}).y, cam->worldToScreen({3, -2, 0}).y);

  // The main camera is the tagged one, even when created later.
  Entity* other = engine.create("Other");
  Camera* first = other->add<Camera>();
  EXPECT_EQ(Camera::main(), cam);
  // With the tagged camera disabled, the lookup falls back to an enabled camera without the tag.
  cam->setEnabled(false);
  EXPECT_EQ(Camera::main(), first);
}

// Counts reports on its entity.
struct LeftViewProbe : Component {
  // Points at a counter in the test body, which must outlive the component.
  int* count;
  explicit LeftViewProbe(int* c) : count(c) {}
  void onLeftView() override { ++*count; }
};

struct VisibilityFixture : RenderFixture {
  void SetUp() override {
    // Runs first because it installs the display and creates the camera that visibility is judged
    // against.
    RenderFixture::SetUp();
    engine.renderingEnabled = false;  // the reports do not need pictures
  }
};

TEST_F(VisibilityFixture, AnObjectLeavingTheViewReportsOnceToEveryComponent) {
  int a = 0, b = 0, stay = 0, never = 0;
  Entity* ball = engine.create("Ball");
  ball->add<SpriteRenderer>(SpriteDef{.texture = makeCircle(32, {0, 0.5f, 1, 1}), .size = {0.3f, 0.3f}});
  ball->add<TrailRenderer>();
  ball->add<LeftViewProbe>(&a);
  ball->add<LeftViewProbe>(&b);
  Entity* still = engine.create("Still");
  still->add<SpriteRenderer>();
  still->add<LeftViewProbe>(&stay);
  Entity* off = engine.create("Off");
  off->setPosition({0, -20, 0});
  off->add<SpriteRenderer>();
  off->add<LeftViewProbe>(&never);

  // Falls 0.1 units a frame: the view ends at y = -5. The ball itself is out at frame 52, but its
  // trail keeps points for 0.3 s (18 frames) and keeps the entity in view until about frame 70.
  int leftAt = -1;
  for (int i = 0; i < 100; ++i) {
    ball->setPosition({0, -0.1f * i, 0});
    runner.frames(1);
    // Keeps only the first frame at which the report has arrived.
    if (a == 1 && leftAt < 0) leftAt = i;
  }
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 1);
  EXPECT_EQ(stay, 0);
  EXPECT_EQ(never, 0) << "never seen: no report";
  // A value near 52 would mean the sprite alone was judged and the trail ignored.
  EXPECT_GE(leftAt, 66);
  EXPECT_LE(leftAt, 72);

  // Back in view and out again: a second report.
  ball->setPosition({0, 0, 0});
  runner.frames(2);
  ball->setPosition({0, 50, 0});
  // Longer than the trail's 18 frames, so the points left near the origin expire and stop holding
  // the ball in view.
  runner.frames(40);
  EXPECT_EQ(a, 2);
  EXPECT_EQ(b, 2);

  // Deactivation hides an entity without a report.
  still->setActive(false);
  runner.frames(2);
  EXPECT_EQ(stay, 0);
}

TEST_F(VisibilityFixture, EveryCameraCountsAndDisabledRenderersAreNotSeen) {
  int n = 0;
  Entity* second = engine.create("Second");
  second->setPosition({20, 0, 0});
  Camera* cam2 = second->add<Camera>();
  Entity* e = engine.create("Thing");
  auto* s = e->add<SpriteRenderer>();
  e->add<LeftViewProbe>(&n);
  // The entity has to be seen once first, since one that was never in view gives no report.
  runner.frames(1);
  e->setPosition({20, 0, 0});  // out of the main camera, inside the second
  runner.frames(2);
  EXPECT_EQ(n, 0);
  // This was the last camera that still saw the entity, so turning it off counts as leaving the
  // view.
  cam2->setEnabled(false);
  runner.frames(1);
  EXPECT_EQ(n, 1);
  cam2->setEnabled(true);
  runner.frames(1);
  // Disabling just the renderer does report, unlike deactivating the whole entity.
  s->setEnabled(false);
  runner.frames(1);
  EXPECT_EQ(n, 2);
}

TEST_F(RenderFixture, TrailFollowsAndFadesAndParticlesBurstAndEnd) {
  Entity* e = engine.create("Mover");
  auto* trail = e->add<TrailRenderer>(TrailDef{.time = 0.25f, .startWidth = 0.2f, .startColor = {1, 0, 0, 1}});
  // Ten frames at 60 per second take about 0.17 s, less than the trail's 0.25 s, so no point has
  // expired when the list is read.
  for (int i = 0; i < 10; ++i) {
    e->setPosition({0.1f * i, 0, 0});
    runner.frames(1);
  }
  std::vector<Vec2> pts = trail->worldPoints();
  ASSERT_GE(pts.size(), 5u);
  EXPECT_NEAR(pts.back().x, 0.9f, 1e-5) << "the head is the entity";
  // Points run from oldest to newest, so the front one lies behind the head and has the greater
  // age.
  EXPECT_LT(pts.front().x, pts.back().x);
  std::vector<float> ages = trail->pointAges();
  EXPECT_GT(ages.front(), ages.back());
  Texture shot = r->capture();
  EXPECT_TRUE(near(at(shot, {0.88f, 0}), {1, 0, 0, 1}, 30.0f / 255)) << "trail drawn at its head";
  runner.frames(30);  // standing still: the old points expire
  // The one point left is the head, which stays at the entity however long it stands still.
  EXPECT_EQ(trail->worldPoints().size(), 1u);

  Entity* fx = engine.create("Confetti");
  auto* pe = fx->add<ParticleEffect>(ParticleDef{.burstCount = 40, .lifetime = 0.5f});
  EXPECT_FALSE(pe->isPlaying());
  pe->play();
  EXPECT_TRUE(pe->isPlaying());
  // The whole burst exists as soon as play() returns, before any frame has run.
  EXPECT_EQ(pe->particleCount(), 40);
  runner.frames(5);
  Bounds b;
  ASSERT_TRUE(pe->worldBounds(b));
  EXPECT_GT(b.max.x - b.min.x, 0.1f) << "particles spread out";
  // With the 5 frames before, 45 frames make 0.75 s, past the 0.5 s lifetime, so the effect ends
  // by itself. The stop() below ends it at once, without waiting for a frame.
  runner.frames(40);
  EXPECT_FALSE(pe->isPlaying());
  pe->play();
  pe->stop();
  EXPECT_FALSE(pe->isPlaying());
}

TEST_F(RenderFixture, ScreenshotsAndRenderNowWorkWithRenderingDisabled) {
  engine.renderingEnabled = false;
  sprite("Box", {0, 0}, {0, 1, 0, 1}, 0);
  runner.frames(2);
  EXPECT_FALSE(r->capture().valid()) << "nothing rendered yet";
  // Draws on request although per-frame rendering is off, which gives capture() and
  // saveScreenshot() a picture to use.
  r->renderNow();
  Texture shot = r->capture();
  ASSERT_TRUE(shot.valid());
  EXPECT_TRUE(near(shot.pixel(270, 480), {0, 1, 0, 1}));

  test::TempFolder folder("brim-render");
  const std::filesystem::path& dir = folder.path();
  ASSERT_TRUE(r->saveScreenshot(dir / "shot.png"));
  Texture back = Texture::fromFile(dir / "shot.png");
  ASSERT_TRUE(back.valid());
  // PNG is lossless, so the bytes must match exactly with no tolerance.
  EXPECT_EQ(back.pixels(), shot.pixels());
  {
    log::Capture logs;
    // The parent folder does not exist, so the write fails and is reported by the return value and
    // a log line.
    EXPECT_FALSE(r->saveScreenshot(dir / "missing" / "shot.png"));
    EXPECT_TRUE(logs.contains("could not be written"));
  }
}

TEST(Textures, PngRoundTripKeepsEveryPixel) {
  std::vector<std::uint8_t> px(7 * 5 * 4);
  // 37 is odd, so the values mod 256 do not repeat within these 140 bytes, and any swapped or
  // shifted byte shows. Alpha varies too, so colours must survive in pixels that are not opaque.
  // The 7 by 5 size would expose swapped dimensions.
  for (std::size_t i = 0; i < px.size(); ++i) px[i] = static_cast<std::uint8_t>(i * 37 + 11);
  Texture t = Texture::fromPixels(7, 5, px.data());
  ASSERT_TRUE(t.valid());
  std::string png = t.encodePng();
  ASSERT_GT(png.size(), 8u);
  // A PNG signature is eight bytes long and carries these letters at positions 1 to 3.
  EXPECT_EQ(png.substr(1, 3), "PNG");
  Texture back = Texture::fromEncoded(png);
  ASSERT_TRUE(back.valid());
  EXPECT_EQ(back.width(), 7);
  EXPECT_EQ(back.height(), 5);
  EXPECT_EQ(back.pixels(), px);
  // Equal pixels do not mean an equal id: the decoded copy counts as a texture of its own.
  EXPECT_NE(back.id(), t.id());
}

TEST(Textures, BadInputGivesAnEmptyTextureAndALogLine) {
  log::Capture logs;
  EXPECT_FALSE(Texture::fromEncoded("this is not a picture").valid());
  EXPECT_TRUE(logs.has("Image could not be decoded"));
  std::string png = makeCircle(16, {1, 0, 0, 1}).encodePng();
  // The first half still begins like a real PNG, so this fails on the missing data and not on the
  // signature.
  EXPECT_FALSE(Texture::fromEncoded(std::string_view(png).substr(0, png.size() / 2)).valid()) << "truncated";
  EXPECT_FALSE(Texture::fromEncoded({}).valid());
  EXPECT_FALSE(Texture::fromFile("/nonexistent/picture.png").valid());
  EXPECT_TRUE(logs.contains("Image file could not be read"));
  std::uint8_t one[4] = {1, 2, 3, 4};
  // Zero width with valid data, then a valid size with null data: each is refused on its own.
  EXPECT_FALSE(Texture::fromPixels(0, 1, one).valid());
  EXPECT_FALSE(Texture::fromPixels(1, 1, nullptr).valid());
  EXPECT_EQ(Texture{}.encodePng(), "");
}

TEST(Textures, ProceduralPicturesHaveFillOutlineAndClearCorners) {
  const Color fill{0.2f, 0.6f, 1, 1}, line{0, 0, 0, 1};
  struct Case {
    const char* name;
    Texture t;
    // Pixel positions with y growing downward, cut to whole pixels when read. For the circle, (20,
    // 1.5) reads row 1, which is within the 4-pixel outline at the top.
    Vec2 inside, edge, outside;
  };
  Case cases[] = {
      {"circle", makeCircle(40, fill, line, 4), {20, 20}, {20, 1.5f}, {1, 1}},
      {"rounded", makeRoundedRect(60, 30, 10, fill, line, 3), {30, 15}, {30, 1}, {0.5f, 0.5f}},
      {"triangle", makeTriangle(40, 40, fill, line, 3), {20, 30}, {20, 38.5f}, {2, 2}},
      {"star", makeStar(60, fill, line, 3), {30, 32}, {30, 5}, {2, 58}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto px = [&](Vec2 p) { return c.t.pixel(static_cast<int>(p.x), static_cast<int>(p.y)); };
    EXPECT_TRUE(near(px(c.inside), fill));
    EXPECT_TRUE(near(px(c.edge), line, 0.1f));
    // Only alpha matters here, as the colour of a clear pixel is not seen.
    EXPECT_LT(px(c.outside).a, 0.02f);
  }
  Texture g = makeGradient(2, 100, {1, 0, 0, 1}, {0, 0, 1, 1});
  EXPECT_GT(g.pixel(0, 0).r, 0.95f);
  EXPECT_GT(g.pixel(0, 99).b, 0.95f);
  // Row 50 of 100 is sampled at its centre, (50 + 0.5) / 100 = 0.505 of the way from red to blue,
  // which leaves 0.495 red.
  EXPECT_TRUE(near(g.pixel(1, 50), {0.495f, 0, 0.505f, 1}, 0.02f));
}

}  // namespace
}  // namespace brim
