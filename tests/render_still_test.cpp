// The still back of the world (render.h): the leading sprites that did not change are drawn once
// into a picture of their own and copied in later frames. The frame must be the same, byte for
// byte, as one drawn without it, and a sprite that starts to move must leave the copied picture.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/engine.h"
#include "platform/log.h"
#include "platform/loop.h"
#include "platform/render.h"
#include "platform/window.h"
#include "tools/play_level.h"
#include "tools/stroke_player.h"

namespace brim {
namespace {

// Pixels (of width * height) whose bytes differ between two frames.
int differingPixels(const Texture& a, const Texture& b) {
  if (!a.valid() || !b.valid() || a.width() != b.width() || a.height() != b.height()) return -1;
  const auto& pa = a.pixels();
  const auto& pb = b.pixels();
  int n = 0;
  for (std::size_t i = 0; i < pa.size(); i += 4)
    if (pa[i] != pb[i] || pa[i + 1] != pb[i + 1] || pa[i + 2] != pb[i + 2] || pa[i + 3] != pb[i + 3]) ++n;
  return n;
}

// The current frame drawn again without the still back (nothing moves: same engine frame).
Texture drawnDirectly(Renderer& r) {
  r.setComposeStill(false);
  r.renderNow();
  Texture t = r.capture();
  r.setComposeStill(true);
  return t;
}

// Falls steadily, so whatever is drawn after it in the draw order cannot join the still back.
class Falling final : public Component {
 public:
  void update() override { entity().setPosition(entity().position() + Vec3{0, -0.6f * deltaTime(), 0}); }
};

struct StillBackFixture : ::testing::Test {
  Engine engine;
  Runner runner{engine};
  Renderer* r = nullptr;
  Camera* cam = nullptr;

  void SetUp() override {
    installDisplay(engine, WindowDef{.headless = true});
    engine.renderingEnabled = true;
    r = &renderer();
    Entity* c = engine.create("Main Camera");
    c->setTag("MainCamera");
    cam = c->add<Camera>(CameraDef{.orthographicSize = 5, .background = {0.1f, 0.2f, 0.3f, 1}});
  }

  Entity* sprite(const char* name, Vec2 at, Vec2 size, Texture t, int order, Color tint = {1, 1, 1, 1}) {
    Entity* e = engine.create(name);
    e->setPosition({at.x, at.y, 0});
    e->add<SpriteRenderer>(SpriteDef{.texture = std::move(t), .size = size, .color = tint, .sortingOrder = order});
    return e;
  }

  Color at(const Texture& shot, Vec2 world) {
    Vec2 p = cam->worldToScreen({world.x, world.y, 0});
    return shot.pixel(static_cast<int>(p.x), static_cast<int>(p.y));
  }
};

TEST_F(StillBackFixture, CopiedBackMatchesTheDirectFrameAndLetsAMovedSpriteGo) {
  // Back to front: a gradient sky over the whole view, a stone, a translucent disc, then a
  // falling drop (not still) and a marker in front of it (still, but after the drop).
  sprite("Sky", {0, 0}, {5.8f, 10.2f}, makeGradient(64, 128, {0.9f, 0.6f, 0.3f, 1}, {0.2f, 0.4f, 0.9f, 1}), -100);
  Entity* stone = sprite("Stone", {-1, 1}, {1.2f, 1.2f}, makeCircle(48, {0.3f, 0.3f, 0.35f, 1}), -10);
  sprite("Disc", {1.2f, -2}, {1, 1}, makeCircle(32, {1, 1, 1, 1}), -5, {0.9f, 0.2f, 0.2f, 0.7f});
  Entity* drop = sprite("Drop", {0, 3}, {0.4f, 0.4f}, makeCircle(16, {0.2f, 0.5f, 1, 1}), 0);
  drop->add<Falling>();
  sprite("Marker", {0, -3}, {0.6f, 0.6f}, {}, 3, {0.1f, 0.9f, 0.3f, 1});

  runner.frame();
  EXPECT_EQ(r->stats().composed, 0) << "the first frame has nothing to compare with";
  runner.frame();
  EXPECT_EQ(r->stats().composed, 3) << "sky, stone and disc are still; the drop and what follows are not";
  runner.frames(3);
  EXPECT_EQ(r->stats().composed, 3);
  EXPECT_EQ(r->stats().compositions, 1) << "made once while nothing changes";
  EXPECT_EQ(r->stats().drawables, 5);
  Texture composed = r->capture();
  EXPECT_EQ(differingPixels(composed, drawnDirectly(*r)), 0);

  // The stone starts to move: that frame draws it at its new place and its old place shows the sky.
  const Vec2 oldPlace{-1, 1}, newPlace{-1, -1};
  Color stoneSeen = at(composed, oldPlace);
  Color skyBefore = at(drawnDirectly(*r), {2, 1});  // the same row of the gradient, clear of the stone
  stone->setPosition({newPlace.x, newPlace.y, 0});
  runner.frame();
  EXPECT_EQ(r->stats().composed, 1) << "only the sky is still before the stone";
  Texture moved = r->capture();
  EXPECT_EQ(differingPixels(moved, drawnDirectly(*r)), 0);
  Color old = at(moved, oldPlace);
  EXPECT_NE(old.r, stoneSeen.r);
  EXPECT_FLOAT_EQ(old.r, skyBefore.r);
  EXPECT_FLOAT_EQ(old.b, skyBefore.b);
  EXPECT_FLOAT_EQ(at(moved, newPlace).r, stoneSeen.r);

  // Still again at its new place: the back is made anew with it.
  runner.frame();
  EXPECT_EQ(r->stats().composed, 3);
  EXPECT_EQ(r->stats().compositions, 3) << "the sky alone, then sky, stone and disc again";
  EXPECT_EQ(differingPixels(r->capture(), drawnDirectly(*r)), 0);

  // A new tint, a hidden sprite and another clear colour each leave the picture too.
  stone->get<SpriteRenderer>()->color = {1, 0.5f, 0.5f, 1};
  runner.frame();
  EXPECT_EQ(r->stats().composed, 1);
  EXPECT_EQ(differingPixels(r->capture(), drawnDirectly(*r)), 0);
  runner.frame();
  stone->setActive(false);
  runner.frame();
  EXPECT_EQ(differingPixels(r->capture(), drawnDirectly(*r)), 0);
  cam->background = {0, 0, 0, 1};
  runner.frame();
  EXPECT_EQ(r->stats().composed, 0);
  runner.frame();
  EXPECT_EQ(r->stats().composed, 2) << "sky and disc, on the new clear colour";
  EXPECT_EQ(differingPixels(r->capture(), drawnDirectly(*r)), 0);
}

TEST_F(StillBackFixture, NothingIsComposedWhenTheFirstSpriteMoves) {
  Entity* drop = sprite("Drop", {0, 3}, {0.4f, 0.4f}, makeCircle(16, {0.2f, 0.5f, 1, 1}), -100);
  drop->add<Falling>();
  sprite("Marker", {0, -3}, {0.6f, 0.6f}, {}, 3, {0.1f, 0.9f, 0.3f, 1});
  runner.frames(4);
  EXPECT_EQ(r->stats().composed, 0);
  EXPECT_EQ(r->stats().compositions, 0);
  EXPECT_EQ(differingPixels(r->capture(), drawnDirectly(*r)), 0);
}

// In a window (under a display) the frame is drawn into a target texture; the back is made in a
// picture of its own and the frame target comes back for the rest.
TEST(StillBackWindow, AWindowFrameMatchesTheDirectFrame) {
  if (!displayAvailable()) GTEST_SKIP() << "no display";
  Engine engine;
  Runner runner{engine};
  installDisplay(engine, WindowDef{});
  engine.renderingEnabled = true;
  Renderer& r = renderer();
  if (r.headless()) GTEST_SKIP() << "no window could be opened";
  Entity* c = engine.create("Main Camera");
  c->setTag("MainCamera");
  c->add<Camera>(CameraDef{.orthographicSize = 5, .background = {0.1f, 0.2f, 0.3f, 1}});
  Entity* sky = engine.create("Sky");
  sky->add<SpriteRenderer>(SpriteDef{.texture = makeGradient(64, 128, {0.9f, 0.6f, 0.3f, 1}, {0.2f, 0.4f, 0.9f, 1}),
                                     .size = {5.8f, 10.2f},
                                     .sortingOrder = -100});
  Entity* drop = engine.create("Drop");
  drop->add<SpriteRenderer>(SpriteDef{.texture = makeCircle(16, {0.2f, 0.5f, 1, 1}), .size = {0.4f, 0.4f}});
  drop->add<Falling>();
  runner.frames(3);
  EXPECT_EQ(r.stats().composed, 1);
  EXPECT_EQ(differingPixels(r.capture(), drawnDirectly(r)), 0);
}

// Real levels of different blocks: before the first release (the glass, stones and tap are in the
// still back) and in mid-play (the water's trails come early in the draw order, so only the sky is).
TEST(StillBackLevels, LevelFramesMatchTheDirectFrameBeforeAndAfterTheRelease) {
  log::setStderr(false);
  for (int level : {1, 14, 27, 45}) {
    SCOPED_TRACE("level " + std::to_string(level));
    LevelSessionDef def;
    def.level = level;
    def.render = true;
    LevelSession session(def);
    ASSERT_TRUE(session.ok()) << session.error();
    Renderer& r = renderer();
    session.runner().frames(3);
    // The sky and what lies still before the first piece that moves before the release (a wheel,
    // a turning bar or a sliding block ends the still back where it is drawn).
    EXPECT_GE(r.stats().composed, 2) << "the sky and a still piece at least";
    EXPECT_EQ(differingPixels(r.capture(), drawnDirectly(r)), 0);

    StrokePlayer player(session.runner());
    player.draw(session.hint());
    session.runner().frames(90);
    EXPECT_GE(r.stats().composed, 1);
    EXPECT_GT(player.current().particles, 20);
    EXPECT_EQ(differingPixels(r.capture(), drawnDirectly(r)), 0);
  }
  log::setStderr(true);
}

}  // namespace
}  // namespace brim
