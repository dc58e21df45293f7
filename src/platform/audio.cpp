// Audio on SDL_mixer: the device, clip conversion to the device format, channels owned by sources,
// and the muted bookkeeping used without a device.
#include "platform/audio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <future>
#include <unordered_map>

#include "platform/dynamic_library.h"
#include "platform/log.h"

namespace brim {

namespace {

// SDL_mixer, loaded when a sound device is opened (never for a muted or headless run).
#define MIX_FUNCTIONS(X) \
  X(Mix_AllocateChannels) X(Mix_CloseAudio) X(Mix_FreeChunk) X(Mix_HaltChannel) X(Mix_OpenAudio) \
  X(Mix_PlayChannel) X(Mix_Playing) X(Mix_QuerySpec) X(Mix_QuickLoad_RAW) X(Mix_Volume)
// MIX_FUNCTIONS is expanded twice: here it declares a field per listed function, and in mix() it
// binds them. A mixer function must be in that list before it can be called through mix().
struct MixApi {
  MIX_FUNCTIONS(BRIM_LIBRARY_FIELD)
};

// The library, loaded on the first call; nullptr when it cannot be had.
const MixApi* mix() {
  // The static is initialised once, so a failed load is remembered as nullptr and not tried again.
  static const MixApi* api = detail::loadLibrary<MixApi>(
      "libSDL2_mixer-2.0.so.0", [](detail::Binder& b, MixApi& t) { MIX_FUNCTIONS(BRIM_LIBRARY_BIND) });
  return api;
}

// Clip ids key the cache of converted chunks, so a number is given out once, whichever thread
// creates the clip.
std::atomic<std::uint64_t> nextClipId{1};
// Counting starts at 1 because owner 0 means that nobody holds a channel.
std::atomic<std::uint64_t> nextSourceId{1};

int mixVolume(float v) { return static_cast<int>(std::clamp(v, 0.0f, 1.0f) * MIX_MAX_VOLUME + 0.5f); }

}  // namespace

// ---------------------------------------------------------------------------------------------
// Clips

AudioClip AudioClip::fromSamples(std::vector<std::int16_t> samples, int channels, int sampleRate,
                                 std::string name) {
  // Samples are interleaved, so their number must divide evenly by the channels: 7 samples in
  // stereo are refused. Refused input yields an empty clip, not an error.
  if ((channels != 1 && channels != 2) || sampleRate <= 0 || samples.empty() ||
      samples.size() % static_cast<std::size_t>(channels) != 0)
    return {};
  auto d = std::make_shared<Data>();
  d->frames = samples.size() / static_cast<std::size_t>(channels);
  d->samples = std::move(samples);
  d->channels = channels;
  d->rate = sampleRate;
  d->name = std::move(name);
  d->id = nextClipId.fetch_add(1);
  AudioClip c;
  c.d_ = std::move(d);
  return c;
}

AudioClip AudioClip::deferred(int channels, std::size_t frames, int sampleRate, std::string name,
                              std::function<std::vector<std::int16_t>()> make) {
  // The frame count is given up front and the maker kept for samples() to run on first need, so
  // the clip's size is known before any sample exists.
  if ((channels != 1 && channels != 2) || sampleRate <= 0 || frames == 0 || !make) return {};
  auto d = std::make_shared<Data>();
  d->frames = frames;
  d->make = std::move(make);
  d->channels = channels;
  d->rate = sampleRate;
  d->name = std::move(name);
  d->id = nextClipId.fetch_add(1);
  AudioClip c;
  c.d_ = std::move(d);
  return c;
}

// A clip from fromSamples() has no maker and counts as made from the start; an empty clip does
// not.
bool AudioClip::made() const { return d_ && !d_->make; }

const std::vector<std::int16_t>& AudioClip::samples() const {
  static const std::vector<std::int16_t> none;
  if (!d_) return none;
  // Copies of a clip share the data, so the maker runs once for all of them. Another thread asking
  // meanwhile waits here until the samples are there.
  std::call_once(d_->once, [d = d_.get()] {
    if (!d->make) return;
    std::vector<std::int16_t> s = d->make();
    d->make = nullptr;
    // The promised length wins: 100 stereo frames need 200 samples, and any other count is
    // replaced by 200 zeros, so the frame count stays true.
    const std::size_t want = d->frames * static_cast<std::size_t>(d->channels);
    if (s.size() != want) {
      log::warn("Sound \"" + d->name + "\" came out " + std::to_string(s.size()) + " samples long, not " +
                std::to_string(want) + "; it plays silence");
      s.assign(want, 0);
    }
    d->samples = std::move(s);
  });
  return d_->samples;
}

const std::string& AudioClip::name() const {
  static const std::string none;
  return d_ ? d_->name : none;
}

// ---------------------------------------------------------------------------------------------
// The device

namespace {

// Clips up to this long are made on the spot when first played (the game's effects take a few
// milliseconds); longer ones on a thread of their own.
constexpr float kMakeAtOnceSeconds = 4.0f;

}  // namespace

struct Audio::Impl {
  int rate = 44100;
  Uint16 format = AUDIO_S16SYS;
  int channels = 2;
  // The chunk points into bytes without a copy, so bytes must live as long as the chunk. Moving a
  // Converted into the map keeps the vector's buffer, and with it that pointer.
  struct Converted {
    std::vector<Uint8> bytes;
    Mix_Chunk* chunk = nullptr;
  };
  std::unordered_map<std::uint64_t, Converted> chunks;  // clip id -> chunk in the device format
  std::vector<std::uint64_t> owners;                    // mixer channel -> source number (0: none)

  // A clip being made on another thread, to start on its reserved channel when ready.
  struct Pending {
    AudioClip clip;
    bool loop = false;
    int channel = -1;
    std::uint64_t owner = 0;  // 0: stopped meanwhile (the entry only waits for its thread)
    std::future<void> made;
  };
  std::vector<Pending> pending;

  // A stopped entry has owner 0 and no longer holds its channel, which can be given out again
  // while the old thread still runs.
  bool reserved(int channel) const {
    for (const Pending& p : pending)
      if (p.owner && p.channel == channel) return true;
    return false;
  }
  // The first channel neither sounding nor waiting for its clip (what Mix_PlayChannel(-1) would
  // take, less the waiting ones); -1 when every channel is busy.
  int freeChannel() const {
    for (std::size_t ch = 0; ch < owners.size(); ++ch)
      if (!mix()->Mix_Playing(static_cast<int>(ch)) && !reserved(static_cast<int>(ch))) return static_cast<int>(ch);
    return -1;
  }

  // Converts a clip on first use and caches the result by clip id. Reading samples() here makes a
  // deferred clip on the calling thread if that has not happened yet. A failure is not cached, so
  // the next play tries again.
  Mix_Chunk* chunkFor(const AudioClip& clip) {
    auto it = chunks.find(clip.id());
    if (it != chunks.end()) return it->second.chunk;
    SDL_AudioCVT cvt;
    if (SDL_BuildAudioCVT(&cvt, AUDIO_S16SYS, static_cast<Uint8>(clip.channels()), clip.sampleRate(), format,
                          static_cast<Uint8>(channels), rate) < 0)
      return nullptr;
    Converted c;
    std::size_t len = clip.samples().size() * sizeof(std::int16_t);
    // SDL converts in place, so the buffer needs room for the largest stage: a mono clip for a
    // stereo device at least doubles. Afterwards len_cvt cuts it to the real result.
    c.bytes.resize(len * static_cast<std::size_t>(std::max(1, cvt.len_mult)));
    std::memcpy(c.bytes.data(), clip.samples().data(), len);
    if (cvt.needed) {
      cvt.buf = c.bytes.data();
      cvt.len = static_cast<int>(len);
      if (SDL_ConvertAudio(&cvt) < 0) return nullptr;
      c.bytes.resize(static_cast<std::size_t>(cvt.len_cvt));
    }
    c.chunk = mix()->Mix_QuickLoad_RAW(c.bytes.data(), static_cast<Uint32>(c.bytes.size()));
    if (!c.chunk) return nullptr;
    Mix_Chunk* out = c.chunk;
    chunks.emplace(clip.id(), std::move(c));
    return out;
  }
};

Audio::Audio(const AudioDef& def) : impl_(std::make_unique<Impl>()) {
  // Each early return leaves the device closed. The channel methods then do nothing, and sources
  // keep time by the clock alone.
  if (def.mute) {
    log::info("Audio muted: no sound device is used");
    return;
  }
  if (!mix()) {
    log::info("Audio muted: no sound mixer");
    return;
  }
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    log::info("Audio muted: no sound device");
    return;
  }
  if (mix()->Mix_OpenAudio(def.sampleRate, AUDIO_S16SYS, 2, 1024) != 0) {
    // Undone here because close() does nothing while open_ is false.
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    log::info("Audio muted: no sound device");
    return;
  }
  int freq = 0, ch = 0;
  Uint16 fmt = 0;
  // The device may grant another rate or channel count than asked for; clips are converted to what
  // was really opened.
  mix()->Mix_QuerySpec(&freq, &fmt, &ch);
  impl_->rate = freq;
  impl_->format = fmt;
  impl_->channels = ch;
  int n = mix()->Mix_AllocateChannels(std::max(1, def.mixChannels));
  // Sized by what the mixer allocated, since owners is indexed by mixer channel and bounds every
  // channel check.
  impl_->owners.assign(static_cast<std::size_t>(n), 0);
  open_ = true;
}

Audio::~Audio() { close(); }

void Audio::close() {
  // Makes a repeated call harmless: both shutdown() and the destructor come here. Below, channels
  // are halted before the chunks they play are freed, and the chunks go before the device.
  if (!open_) return;
  impl_->pending.clear();  // waits for clips still being made
  mix()->Mix_HaltChannel(-1);
  for (auto& [id, c] : impl_->chunks) mix()->Mix_FreeChunk(c.chunk);
  impl_->chunks.clear();
  mix()->Mix_CloseAudio();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  open_ = false;
}

void Audio::shutdown(Engine&) { close(); }

void Audio::setMasterVolume(float v) {
  float old = master_;
  master_ = std::clamp(v, 0.0f, 1.0f);
  if (!open_ || old <= 0) return;
  // Rescale the sounds under way.
  for (std::size_t ch = 0; ch < impl_->owners.size(); ++ch)
    if (impl_->owners[ch]) {
      // Passing -1 only reads the volume. Taking the master from 1 to 0.5 brings a channel at 64
      // down to 32.
      int cur = mix()->Mix_Volume(static_cast<int>(ch), -1);
      mix()->Mix_Volume(static_cast<int>(ch), static_cast<int>(cur * master_ / old + 0.5f));
    }
}

// Returns the channel taken, or -1 when nothing could be started. With every channel busy the new
// sound is dropped; none under way is cut off.
int Audio::startClip(const AudioClip& clip, bool loop, float volume, std::uint64_t owner) {
  if (!open_ || !clip.valid()) return -1;
  // An unmade clip of 30 s is made on a thread; one of 2 s, or a long one already made, goes
  // straight on to play.
  if (!clip.made() && clip.length() > kMakeAtOnceSeconds) {
    int ch = impl_->freeChannel();
    if (ch < 0) return -1;
    // Claiming the channel now lets haltChannel() and setChannelVolume() act on the sound before
    // pollEvents() starts it.
    impl_->owners[static_cast<std::size_t>(ch)] = owner;
    mix()->Mix_Volume(ch, mixVolume(volume * master_));
    impl_->pending.push_back(
        {clip, loop, ch, owner, std::async(std::launch::async, [clip] { (void)clip.samples(); })});
    return ch;
  }
  Mix_Chunk* chunk = impl_->chunkFor(clip);
  if (!chunk) {
    log::warn("Audio clip could not be converted: " + clip.name());
    return -1;
  }
  int ch = impl_->freeChannel();
  // The mixer counts repeats: -1 loops without end, 0 plays once.
  if (ch >= 0) ch = mix()->Mix_PlayChannel(ch, chunk, loop ? -1 : 0);
  if (ch < 0 || static_cast<std::size_t>(ch) >= impl_->owners.size()) return -1;
  impl_->owners[static_cast<std::size_t>(ch)] = owner;
  mix()->Mix_Volume(ch, mixVolume(volume * master_));
  return ch;
}

void Audio::pollEvents(Engine&) {
  auto& list = impl_->pending;
  for (auto it = list.begin(); it != list.end();) {
    // A zero wait only asks whether the thread is done, so the main loop is not held up.
    if (it->made.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
      ++it;
      continue;
    }
    // Rethrows here anything the maker threw on its thread.
    it->made.get();
    const int ch = it->channel;
    // Passes over a clip stopped while it was being made. No volume is set, as the channel keeps
    // the one given since its reservation.
    if (it->owner && impl_->owners[static_cast<std::size_t>(ch)] == it->owner) {
      Mix_Chunk* chunk = impl_->chunkFor(it->clip);
      if (chunk) {
        mix()->Mix_PlayChannel(ch, chunk, it->loop ? -1 : 0);
      } else {
        log::warn("Audio clip could not be converted: " + it->clip.name());
        impl_->owners[static_cast<std::size_t>(ch)] = 0;
      }
    }
    it = list.erase(it);
  }
}

void Audio::haltChannel(int channel, std::uint64_t owner) {
  if (!open_ || channel < 0 || static_cast<std::size_t>(channel) >= impl_->owners.size()) return;
  // An owner entry outlasts a sound that ends by itself, until the channel is halted or taken
  // again. The check stops a source with an old channel number from silencing the new holder.
  if (impl_->owners[static_cast<std::size_t>(channel)] != owner) return;
  mix()->Mix_HaltChannel(channel);
  impl_->owners[static_cast<std::size_t>(channel)] = 0;
  // A clip still being made stays unheard (its thread finishes on its own).
  for (Impl::Pending& p : impl_->pending)
    if (p.channel == channel && p.owner == owner) p.owner = 0;
}

void Audio::setChannelVolume(int channel, float volume, std::uint64_t owner) {
  if (!open_ || channel < 0 || static_cast<std::size_t>(channel) >= impl_->owners.size()) return;
  if (impl_->owners[static_cast<std::size_t>(channel)] != owner) return;
  mix()->Mix_Volume(channel, mixVolume(volume * master_));
}

bool Audio::channelPlaying(int channel, std::uint64_t owner) const {
  if (!open_ || channel < 0 || static_cast<std::size_t>(channel) >= impl_->owners.size()) return false;
  // A channel waiting for its clip counts as playing, though the mixer is still silent on it.
  return impl_->owners[static_cast<std::size_t>(channel)] == owner &&
         (mix()->Mix_Playing(channel) != 0 || impl_->reserved(channel));
}

bool Audio::channelBusy(int channel) const {
  if (!open_ || channel < 0 || static_cast<std::size_t>(channel) >= impl_->owners.size()) return false;
  // Asks the mixer alone: neither the owner nor a reservation counts.
  return mix()->Mix_Playing(channel) != 0;
}

Audio& audio() {
  Engine& e = engine();
  if (auto* a = e.subsystem<Audio>()) return *a;
  // Created on first use with default settings, unless one was added to the engine before.
  return *e.addSubsystem(std::make_unique<Audio>());
}

// ---------------------------------------------------------------------------------------------
// Sources

std::uint64_t AudioSource::nextId() { return nextSourceId.fetch_add(1); }

void AudioSource::play() {
  if (!isActiveAndEnabled()) return;
  Audio& a = audio();
  // A source holds one channel at a time, so playing again cuts off its previous sound, even when
  // the new clip turns out to be empty.
  if (channel_ >= 0) a.haltChannel(channel_, id_);
  channel_ = -1;
  playing_ = false;
  if (!clip.valid()) return;
  volume = std::clamp(volume, 0.0f, 1.0f);
  channel_ = a.startClip(clip, loop, volume, id_);
  applied_ = volume;
  // Set even when no channel was had, so that a muted run still sees the sound last its full
  // length.
  playing_ = true;
  started_ = clocks().realTime;
  // Copied so that changing clip or loop during play does not disturb the timing of the current
  // sound.
  clipLength_ = clip.length();
  clipLoops_ = loop;
}

void AudioSource::stop() {
  if (channel_ >= 0 && Engine::exists())
    if (Audio* a = engine().subsystem<Audio>()) a->haltChannel(channel_, id_);
  channel_ = -1;
  playing_ = false;
}

bool AudioSource::isPlaying() const {
  if (!playing_) return false;
  // The clock ends a one-shot sound, with or without a device: a 2 s clip is over once 2 s of real
  // time have passed.
  if (!clipLoops_ && clocks().realTime - started_ >= clipLength_) return false;
  if (channel_ >= 0 && Engine::exists()) {
    Audio* a = engine().subsystem<Audio>();
    if (!a || !a->channelPlaying(channel_, id_)) return false;
  }
  return true;
}

void AudioSource::setVolume(float v) {
  volume = std::clamp(v, 0.0f, 1.0f);
  applied_ = volume;
  if (channel_ >= 0 && Engine::exists())
    if (Audio* a = engine().subsystem<Audio>()) a->setChannelVolume(channel_, volume, id_);
}

void AudioSource::update() {
  // Catches a volume written straight to the field; setVolume() clamps it and passes it to the
  // channel.
  if (channel_ >= 0 && volume != applied_) setVolume(volume);
}

float AudioSource::time() const {
  if (!isPlaying()) return 0;
  double t = clocks().realTime - started_;
  // Wraps to the position within the loop: 10.5 s into a 4 s clip gives 2.5.
  if (clipLoops_ && clipLength_ > 0) t = std::fmod(t, static_cast<double>(clipLength_));
  return static_cast<float>(t);
}

void AudioSource::onEnable() {
  // Runs at each enabling, so a source that was disabled, and thereby stopped, starts again from
  // the beginning.
  if (playOnAwake) play();
}

void AudioSource::onDisable() { stop(); }

void AudioSource::onDestroy() { stop(); }

}  // namespace brim
