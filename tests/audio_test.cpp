// Audio without a device: the muted bookkeeping keeps every state truthful; the synthesised sounds
// are real, audible and loop without a click; on the dummy driver's mixer, a stale stop and a long
// clip made on its own thread.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <future>
#include <string>
#include <thread>
#include <vector>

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

// SDL's dummy driver mixes without a device, so the mixer path runs in the tests too.
struct DummyAudioDriver {
  std::string saved;
  bool had;
  DummyAudioDriver() {
    const char* old = std::getenv("SDL_AUDIODRIVER");
    had = old != nullptr;
    saved = old ? old : "";
    setenv("SDL_AUDIODRIVER", "dummy", 1);
  }
  ~DummyAudioDriver() {
    if (had) setenv("SDL_AUDIODRIVER", saved.c_str(), 1);
    else unsetenv("SDL_AUDIODRIVER");
  }
};

TEST(AudioMixer, AStaleStopNeverHaltsAnotherSourcesSound) {
  DummyAudioDriver driver;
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

// A long clip not made yet (the music) is made on a thread of its own when first played: the frame
// goes on meanwhile, the source holds its channel and counts as playing, the sound starts once the
// samples are ready, and a stop meanwhile keeps it silent.
// A six-second clip whose samples wait for `gate` (at most five seconds) and note the thread.
AudioClip gatedClip(std::shared_future<void> gate, std::atomic<bool>& madeOnMain, std::thread::id mainThread) {
  constexpr std::size_t kFrames = 44100 * 6;
  return AudioClip::deferred(1, kFrames, 44100, "gated", [gate, &madeOnMain, mainThread] {
    if (std::this_thread::get_id() == mainThread) madeOnMain = true;
    gate.wait_for(std::chrono::seconds(5));
    return std::vector<std::int16_t>(kFrames, 2000);
  });
}

// Runs frames (and waits in wall time) until `ready` or about three seconds have passed.
template <class F>
bool framesUntil(Engine& engine, F ready) {
  for (int i = 0; i < 300; ++i) {
    engine.frame(1.0f / 60);
    if (ready()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

TEST(AudioMixer, ALongClipIsMadeOffTheFrameAndSoundsWhenReady) {
  DummyAudioDriver driver;
  Engine engine;
  Audio* a = engine.addSubsystem(std::make_unique<Audio>(AudioDef{.mixChannels = 3}));
  if (a->muted()) GTEST_SKIP() << "no dummy audio driver";
  const std::thread::id mainThread = std::this_thread::get_id();
  std::atomic<bool> madeOnMain{false};
  std::promise<void> open;
  Entity* e = engine.create("Speakers");
  auto* music = e->add<AudioSource>(
      AudioSourceDef{.clip = gatedClip(open.get_future().share(), madeOnMain, mainThread), .loop = true});
  auto* click = e->add<AudioSource>(AudioSourceDef{.clip = makeClickSound()});

  music->play();  // returns at once: the samples wait for the gate on another thread
  const int ch = music->channel();
  ASSERT_GE(ch, 0);
  EXPECT_TRUE(music->isPlaying());
  EXPECT_FALSE(a->channelBusy(ch)) << "nothing to hear yet";
  click->play();
  EXPECT_NE(click->channel(), ch) << "the waiting channel is not given away";
  for (int i = 0; i < 5; ++i) engine.frame(1.0f / 60);
  EXPECT_FALSE(a->channelBusy(ch));
  EXPECT_TRUE(music->isPlaying());

  open.set_value();
  EXPECT_TRUE(framesUntil(engine, [&] { return a->channelBusy(ch); })) << "the music starts once made";
  EXPECT_TRUE(music->isPlaying());
  EXPECT_FALSE(madeOnMain);
  music->stop();
  EXPECT_FALSE(a->channelBusy(ch));
}

TEST(AudioMixer, ALongClipStoppedWhileBeingMadeStaysSilent) {
  DummyAudioDriver driver;
  Engine engine;
  Audio* a = engine.addSubsystem(std::make_unique<Audio>(AudioDef{.mixChannels = 2}));
  if (a->muted()) GTEST_SKIP() << "no dummy audio driver";
  std::atomic<bool> madeOnMain{false};
  std::promise<void> open;
  std::shared_future<void> gate = open.get_future().share();
  AudioClip clip = gatedClip(gate, madeOnMain, std::this_thread::get_id());
  Entity* e = engine.create("Speakers");
  auto* music = e->add<AudioSource>(AudioSourceDef{.clip = clip, .loop = true});

  music->play();
  const int ch = music->channel();
  ASSERT_GE(ch, 0);
  music->stop();
  EXPECT_FALSE(music->isPlaying());
  open.set_value();
  EXPECT_EQ(clip.samples().size(), 44100u * 6);  // waits for the other thread's making to end
  for (int i = 0; i < 10; ++i) engine.frame(1.0f / 60);
  EXPECT_FALSE(a->channelBusy(ch)) << "a stop before the samples were ready keeps the clip silent";

  // Made now: playing it again starts at once.
  music->play();
  EXPECT_TRUE(a->channelBusy(music->channel()));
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
