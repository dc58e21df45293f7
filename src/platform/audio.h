// Audio: clips of PCM samples and sound sources on entities. Clips are made from samples computed
// in code (the synthesiser of synth.h builds them).
//
// Backed by SDL_mixer: each playing source holds one mixer channel. Without a sound device (open
// fails, or `AudioDef::mute`) the subsystem runs muted: every call works and keeps its state, nothing
// is heard, and playback is tracked on the real-time clock so `isPlaying()` stays truthful (a clip
// that does not loop ends after its length). One information line tells that audio is muted.
// Notes: sources play in real time (the time scale does not slow or pause them). Disabling a source
// stops it; it stays stopped until `play()` is called again while it is enabled. A long clip whose
// samples are not made yet (the music) is made on a thread of its own when first played, so the
// frame goes on: the source holds its channel and counts as playing meanwhile, and the sound starts
// in the first frame after the samples are ready. Short clips are made at once.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/engine.h"

namespace brim {

/// A sound: 16-bit PCM samples, mono or stereo (interleaved), 44.1 kHz by default. Shared, immutable.
class AudioClip {
 public:
  /// An empty clip (plays nothing, length 0).
  AudioClip() = default;
  /// A clip from interleaved samples; `channels` is 1 or 2 (else the clip is empty).
  static AudioClip fromSamples(std::vector<std::int16_t> samples, int channels, int sampleRate = 44100,
                               std::string name = {});
  /// A clip of a known shape whose samples `make` computes the first time they are read (a muted
  /// run never reads them, so it never pays for them), once, on whichever thread reads first.
  /// `make` should return `frames` x `channels` samples; another count gives silence and one log
  /// line. Empty when the shape is not valid.
  static AudioClip deferred(int channels, std::size_t frames, int sampleRate, std::string name,
                            std::function<std::vector<std::int16_t>()> make);
  /// Whether the samples exist yet (false only for a deferred clip that nothing has read).
  bool made() const;
  /// Whether the clip holds samples.
  bool valid() const { return d_ != nullptr; }
  /// 1 (mono) or 2 (stereo); 0 when empty.
  int channels() const { return d_ ? d_->channels : 0; }
  /// Samples per second per channel.
  int sampleRate() const { return d_ ? d_->rate : 0; }
  /// Sample frames (one sample per channel each).
  std::size_t frames() const { return d_ ? d_->frames : 0; }
  /// Length in seconds.
  float length() const { return d_ ? static_cast<float>(frames()) / d_->rate : 0.0f; }
  /// The interleaved samples.
  const std::vector<std::int16_t>& samples() const;
  /// The clip's name (for logs).
  const std::string& name() const;
  /// A process-unique number (0 when empty); copies share it.
  std::uint64_t id() const { return d_ ? d_->id : 0; }

 private:
  struct Data {
    mutable std::vector<std::int16_t> samples;  // filled on first read when `make` is set
    std::size_t frames = 0;
    mutable std::function<std::vector<std::int16_t>()> make;  // dropped once it has run
    mutable std::once_flag once;
    int channels = 1;
    int rate = 44100;
    std::string name;
    std::uint64_t id = 0;
  };
  std::shared_ptr<const Data> d_;
};

/// Audio settings.
struct AudioDef {
  bool mute = false;      ///< never open a device (tests, tools)
  int sampleRate = 44100; ///< device rate asked for
  int mixChannels = 32;   ///< sounds that can play at once
};

/// The audio subsystem: the mixer device, or muted bookkeeping without one.
class Audio : public Subsystem {
 public:
  /// Opens the sound device (unless muted by `def` or unavailable).
  explicit Audio(const AudioDef& def = {});
  ~Audio() override;
  Audio(const Audio&) = delete;
  Audio& operator=(const Audio&) = delete;

  /// Whether nothing is heard (no device).
  bool muted() const { return !open_; }
  /// The volume every source is multiplied by, 0..1.
  float masterVolume() const { return master_; }
  /// Sets the master volume (clamped to 0..1).
  void setMasterVolume(float v);

  // Used by AudioSource: channels are owned by a source number so a stale stop never halts another
  // source's sound.
  /// Starts a clip; returns the mixer channel, or -1 when nothing is heard (muted, no free channel).
  int startClip(const AudioClip& clip, bool loop, float volume, std::uint64_t owner);
  /// Stops the channel if `owner` still holds it.
  void haltChannel(int channel, std::uint64_t owner);
  /// Sets the channel's volume if `owner` still holds it.
  void setChannelVolume(int channel, float volume, std::uint64_t owner);
  /// Whether `owner` still holds the channel and it is sounding.
  bool channelPlaying(int channel, std::uint64_t owner) const;
  /// Whether the mixer channel is sounding, whoever started it (false when muted).
  bool channelBusy(int channel) const;

  /// Starts the clips whose samples have been made meanwhile.
  void pollEvents(Engine& engine) override;
  /// Closes the sound device and frees the loaded sounds (the engine is shutting down).
  void shutdown(Engine& engine) override;

  struct Impl;

 private:
  void close();
  std::unique_ptr<Impl> impl_;
  bool open_ = false;
  float master_ = 1;
};

/// The current engine's audio (added on first use; muted when no device can be opened).
Audio& audio();

/// Sound source settings.
struct AudioSourceDef {
  AudioClip clip{};          ///< what it plays
  bool loop = false;         ///< start again at the end
  float volume = 1;          ///< 0..1
  bool playOnAwake = false;  ///< play whenever the component becomes enabled
};

/// Plays a clip from its entity.
class AudioSource : public Component, public AudioSourceDef {
 public:
  /// A silent source with no clip.
  AudioSource() = default;
  /// A source with these settings.
  explicit AudioSource(AudioSourceDef def) : AudioSourceDef(std::move(def)) {}
  /// Plays the clip from the beginning (also when already playing); ignored while disabled.
  void play();
  /// Stops playback.
  void stop();
  /// Whether the clip is sounding (or, muted, would be).
  bool isPlaying() const;
  /// Sets the volume (clamped to 0..1), also for the sound under way.
  void setVolume(float v);
  /// Seconds since play() (0 when stopped).
  float time() const;
  /// The mixer channel of the sound under way (-1: none, as when muted).
  int channel() const { return channel_; }

  /// Starts the clip when `playOnAwake` is set.
  void onEnable() override;
  /// Applies a changed `volume` field to the sound under way.
  void update() override;
  /// Stops the sound under way.
  void onDisable() override;
  /// Stops the sound under way.
  void onDestroy() override;

 private:
  static std::uint64_t nextId();
  std::uint64_t id_ = nextId();
  int channel_ = -1;
  bool playing_ = false;
  double started_ = 0;
  float clipLength_ = 0;
  bool clipLoops_ = false;
  float applied_ = -1;  // the volume the channel was given
};

}  // namespace brim
