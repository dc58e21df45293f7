// Audio without a device: the muted bookkeeping keeps every state truthful; the synthesised sounds
// are real, audible and loop without a click.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>

#include "app/sounds.h"
#include "platform/audio.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/loop.h"

namespace brim {
namespace {

AudioClip tone(float seconds) {
  std::vector<std::int16_t> s(static_cast<std::size_t>(seconds * 44100));
  for (std::size_t i = 0; i < s.size(); ++i) s[i] = static_cast<std::int16_t>(8000 * std::sin(i * 0.05));
  return AudioClip::fromSamples(std::move(s), 1, 44100, "tone");
}

struct MutedAudio : ::testing::Test {
  log::Capture logs;
  Engine engine;
  Runner runner{engine, 0.02f};
  Audio* a = engine.addSubsystem(std::make_unique<Audio>(AudioDef{.mute = true}));
  Entity* e = engine.create("Speaker");
};

TEST_F(MutedAudio, PlayStopAndTheEndOfAClip) {
  EXPECT_TRUE(a->muted());
  EXPECT_TRUE(logs.contains("Audio muted"));
  auto* src = e->add<AudioSource>(AudioSourceDef{.clip = tone(0.5f)});
  EXPECT_FALSE(src->isPlaying()) << "playOnAwake is off";
  src->play();
  EXPECT_TRUE(src->isPlaying());
  runner.frames(20);  // 0.4 s
  EXPECT_TRUE(src->isPlaying());
  EXPECT_NEAR(src->time(), 0.4f, 0.03f);
  src->play();  // from the beginning again
  EXPECT_NEAR(src->time(), 0.0f, 1e-6);
  runner.frames(20);
  EXPECT_TRUE(src->isPlaying()) << "the restart runs its whole length";
  runner.frames(6);
  EXPECT_FALSE(src->isPlaying()) << "a clip that does not loop ends after its length";

  src->loop = true;
  src->play();
  runner.frames(100);
  EXPECT_TRUE(src->isPlaying());
  src->stop();
  EXPECT_FALSE(src->isPlaying());

  // An empty clip plays nothing.
  src->clip = AudioClip{};
  src->play();
  EXPECT_FALSE(src->isPlaying());
}

TEST_F(MutedAudio, DisablingStopsAndItStaysStoppedUntilPlayedAgain) {
  auto* music = e->add<AudioSource>(AudioSourceDef{.clip = tone(1), .loop = true, .volume = 0.6f});
  music->play();
  music->setEnabled(false);
  EXPECT_FALSE(music->isPlaying());
  music->play();  // ignored while disabled
  EXPECT_FALSE(music->isPlaying());
  music->setEnabled(true);
  runner.frames(2);
  EXPECT_FALSE(music->isPlaying()) << "enabling alone does not play";
  music->play();
  EXPECT_TRUE(music->isPlaying());
  e->setActive(false);
  EXPECT_FALSE(music->isPlaying()) << "deactivating the entity stops too";
  e->setActive(true);
  EXPECT_FALSE(music->isPlaying());

  // Volumes are kept and clamped; playOnAwake plays on every enable.
  music->setVolume(0.2f);
  EXPECT_FLOAT_EQ(music->volume, 0.2f);
  music->setVolume(3);
  EXPECT_FLOAT_EQ(music->volume, 1);
  Entity* e2 = engine.create("Auto");
  auto* autoSrc = e2->add<AudioSource>(AudioSourceDef{.clip = tone(1), .playOnAwake = true});
  EXPECT_TRUE(autoSrc->isPlaying());
  autoSrc->setEnabled(false);
  autoSrc->setEnabled(true);
  EXPECT_TRUE(autoSrc->isPlaying());

  // Game time standing still does not stop sound (it plays in real time).
  setTimeScale(0);
  runner.frames(60);  // 1.2 s of real time
  EXPECT_FALSE(autoSrc->isPlaying());
  setTimeScale(1);
}

TEST(AudioMixer, AStaleStopNeverHaltsAnotherSourcesSound) {
  // SDL's dummy driver mixes without a device, so the mixer path runs here too.
  struct DummyDriver {
    std::string saved;
    bool had;
    DummyDriver() {
      const char* old = std::getenv("SDL_AUDIODRIVER");
      had = old != nullptr;
      saved = old ? old : "";
      setenv("SDL_AUDIODRIVER", "dummy", 1);
    }
    ~DummyDriver() {
      if (had) setenv("SDL_AUDIODRIVER", saved.c_str(), 1);
      else unsetenv("SDL_AUDIODRIVER");
    }
  } driver;
  {
    Engine engine;
    Audio* a = engine.addSubsystem(std::make_unique<Audio>(AudioDef{.mixChannels = 1}));
    if (a->muted()) GTEST_SKIP() << "no dummy audio driver";
    Entity* e = engine.create("Speakers");
    auto* click = e->add<AudioSource>(AudioSourceDef{.clip = makeClickSound()});
    auto* win = e->add<AudioSource>(AudioSourceDef{.clip = makeWinSound()});
    click->play();
    ASSERT_EQ(click->channel(), 0);
    EXPECT_TRUE(click->isPlaying());
    // Wait (wall clock) for the mixer to finish the 40 ms click and free its only channel.
    for (int i = 0; i < 300 && a->channelBusy(0); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_FALSE(a->channelBusy(0));
    EXPECT_FALSE(click->isPlaying());
    win->play();
    ASSERT_EQ(win->channel(), 0) << "the freed channel is reused";
    click->stop();
    EXPECT_TRUE(a->channelBusy(0)) << "the click's stop left the win sound alone";
    EXPECT_TRUE(win->isPlaying());
    win->stop();
    EXPECT_FALSE(a->channelBusy(0));
  }
}

TEST(AudioClips, BadSamplesGiveAnEmptyClip) {
  EXPECT_FALSE(AudioClip::fromSamples({1, 2, 3}, 2).valid()) << "odd count for stereo";
  EXPECT_FALSE(AudioClip::fromSamples({1, 2}, 3).valid());
  EXPECT_FALSE(AudioClip::fromSamples({}, 1).valid());
  EXPECT_FALSE(AudioClip::fromSamples({1, 2}, 1, 0).valid());
  AudioClip c = AudioClip::fromSamples(std::vector<std::int16_t>(88200), 2);
  EXPECT_FLOAT_EQ(c.length(), 1.0f);
  EXPECT_EQ(c.frames(), 44100u);
}

TEST(AudioClips, GameSoundsAreAudibleAndLoopWithoutAClick) {
  struct Case {
    const char* name;
    const AudioClip& clip;
    int channels;
    float minLen, maxLen;
    bool loops;
  };
  const Case cases[] = {
      {"pencil", makePencilSound(), 1, 0.5f, 3, true},  {"water", makeWaterSound(), 1, 1, 4, true},
      {"win", makeWinSound(), 1, 0.5f, 3, false},       {"music", makeMusic(), 2, 20, 30, true},
      {"click", makeClickSound(), 1, 0.01f, 0.2f, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(c.clip.valid());
    EXPECT_EQ(c.clip.channels(), c.channels);
    EXPECT_EQ(c.clip.sampleRate(), 44100);
    EXPECT_GE(c.clip.length(), c.minLen);
    EXPECT_LE(c.clip.length(), c.maxLen);
    const auto& s = c.clip.samples();
    double sum = 0;
    int peak = 0;
    for (std::int16_t v : s) {
      sum += double(v) * v;
      peak = std::max(peak, std::abs(int(v)));
    }
    EXPECT_GT(std::sqrt(sum / s.size()), 300) << "audible";
    EXPECT_LT(peak, 32767) << "not clipped";
    // A loop's last frame runs into its first: the step there is no larger than the usual step.
    if (c.loops) {
      int ch = c.channels;
      double usual = 0;
      for (std::size_t i = ch; i < s.size(); ++i) usual = std::max(usual, std::fabs(double(s[i]) - s[i - ch]));
      double seam = std::fabs(double(s[0]) - s[s.size() - ch]);
      EXPECT_LE(seam, usual);
      EXPECT_LT(seam, 0.25 * 32767);
    }
  }
  EXPECT_EQ(&makeMusic(), &makeMusic()) << "made once";
}

}  // namespace
}  // namespace brim
