// Pictures and sounds made on first use: a deferred texture or clip knows its size at once and
// makes its pixels or samples only when something reads them, once; a headless level played to its
// outcome paints none of the level's pictures and synthesises no sound, while a rendered one paints
// what it draws.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>

#include "app/art.h"
#include "app/sounds.h"
#include "platform/audio.h"
#include "platform/image.h"
#include "platform/log.h"
#include "tools/play_level.h"
#include "tools/stroke_player.h"

namespace brim {
namespace {

TEST(DeferredTexture, PaintsOnceWhenFirstReadAndCopiesShareThePixels) {
  int calls = 0;
  Texture t = Texture::deferred(3, 2, [&] {
    ++calls;
    return makeRoundedRect(3, 2, 0, Color{1, 0, 0, 1});
  });
  ASSERT_TRUE(t.valid());
  EXPECT_EQ(t.width(), 3);
  EXPECT_EQ(t.height(), 2);
  EXPECT_NE(t.id(), 0u);
  EXPECT_FALSE(t.painted());
  EXPECT_EQ(calls, 0);

  Texture copy = t;
  EXPECT_EQ(copy.pixels().size(), 3u * 2 * 4);
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(t.painted());
  EXPECT_GT(t.pixel(1, 1).r, 0.9f);
  EXPECT_EQ(&t.pixels(), &copy.pixels());
  EXPECT_FALSE(t.encodePng().empty());
  EXPECT_EQ(calls, 1);
}

TEST(DeferredTexture, AWrongSizeOrEmptyPaintingStaysClearWithOneLogLine) {
  struct Case {
    const char* what;
    Texture (*paint)();
  };
  const Case cases[] = {
      {"wrong size", [] { return makeRoundedRect(5, 5, 0, Color{1, 1, 1, 1}); }},
      {"empty", [] { return Texture(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    log::Capture capture;
    Texture t = Texture::deferred(4, 4, c.paint);
    ASSERT_EQ(t.pixels().size(), 4u * 4 * 4);
    EXPECT_EQ(t.pixel(2, 2).a, 0.0f);
    EXPECT_EQ(capture.lines().size(), 1u);
    EXPECT_TRUE(capture.contains("Image painter made"));
  }
  EXPECT_FALSE(Texture::deferred(0, 4, [] { return Texture(); }).valid());
  EXPECT_FALSE(Texture::deferred(4, 4, nullptr).valid());
}

TEST(DeferredClip, MakesItsSamplesOnceWhenFirstReadAndAWrongCountIsSilence) {
  std::atomic<int> calls = 0;
  AudioClip c = AudioClip::deferred(2, 100, 44100, "test", [&] {
    ++calls;
    return std::vector<std::int16_t>(200, 7);
  });
  ASSERT_TRUE(c.valid());
  EXPECT_EQ(c.frames(), 100u);
  EXPECT_EQ(c.channels(), 2);
  EXPECT_FLOAT_EQ(c.length(), 100.0f / 44100);
  EXPECT_FALSE(c.made());
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(c.samples().size(), 200u);
  EXPECT_EQ(c.samples()[199], 7);
  EXPECT_TRUE(c.made());
  EXPECT_EQ(calls, 1);

  log::Capture capture;
  AudioClip bad = AudioClip::deferred(1, 10, 44100, "short", [] { return std::vector<std::int16_t>(3, 9); });
  ASSERT_EQ(bad.samples().size(), 10u);
  EXPECT_EQ(bad.samples()[0], 0);
  EXPECT_TRUE(capture.contains("Sound \"short\""));
  EXPECT_FALSE(AudioClip::deferred(3, 10, 44100, "x", [] { return std::vector<std::int16_t>(30); }).valid());
}

// Exit codes of the child below: 0 as expected, 10 no session, 11 not won, 12 a picture painted
// (or, rendered, not painted), 13 a sound made.
int playLevelOneAndReport(bool render) {
  LevelSessionDef def;
  def.render = render;
  LevelSession session(def);
  if (!session.ok()) return 10;
  StrokePlayer player(session.runner());
  if (player.play(session.hint()).outcome != "won") return 11;
  const Texture drawn[] = {art::glass(), art::particle(), art::tap(), art::background()};
  for (const Texture& t : drawn)
    if (t.painted() != render) return 12;
  for (const AudioClip* c : {&makeWaterSound(), &makePencilSound(), &makeWinSound(), &makeMusic()})
    if (c->made()) return 13;
  return 0;
}

TEST(DeferredAssets, AHeadlessLevelPaintsNothingAndARenderedOnePaintsWhatItDraws) {
  // Each run in a fresh process, so no earlier test has painted the pictures yet.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(::_exit(playLevelOneAndReport(false)), ::testing::ExitedWithCode(0), "")
      << "10: no session, 11: not won, 12: a picture was painted, 13: a sound was made";
  EXPECT_EXIT(::_exit(playLevelOneAndReport(true)), ::testing::ExitedWithCode(0), "")
      << "10: no session, 11: not won, 12: a drawn picture was not painted, 13: a sound was made";
}

}  // namespace
}  // namespace brim
