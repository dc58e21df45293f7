// A long clip not made yet (the music) is made on a thread of its own when first played: the frame
// goes on meanwhile, the source holds its channel and counts as playing, the sound starts once the
// samples are ready, and a stop meanwhile keeps it silent. Runs on SDL's dummy audio driver, which
// mixes without a device.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "app/sounds.h"
#include "platform/audio.h"
#include "platform/engine.h"

namespace brim {
namespace {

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

}  // namespace
}  // namespace brim
