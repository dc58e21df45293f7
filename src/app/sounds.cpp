// The game's own sounds, designed on the platform's synthesiser.
#include "app/sounds.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/synth.h"

namespace brim {

namespace {

using namespace synth;

AudioClip synthPencil() {
  Loop l(1, 1.0f);
  Rng rng(0x9e11);
  // Hiss: differentiated, band-limited noise.
  std::vector<float> hiss(l.frames);
  float prev = 0;
  for (float& v : hiss) {
    float w = rng.noise();
    v = w - prev;
    prev = w;
  }
  lowPassCircular(hiss, 5000);
  // Strokes: short swells of hiss, a little irregular, as a pencil scratches back and forth.
  std::vector<float> env(l.frames, 0.04f);
  for (float t = 0; t < 1.0f; t += rng.range(0.06f, 0.12f)) {
    float len = rng.range(0.04f, 0.09f), amp = rng.range(0.5f, 1.0f);
    auto a = static_cast<std::size_t>(t * kRate), n = static_cast<std::size_t>(len * kRate);
    for (std::size_t i = 0; i < n; ++i) {
      float x = static_cast<float>(i) / n;
      env[(a + i) % l.frames] += amp * std::sin(3.14159265f * x) * (1 - 0.5f * x);
    }
  }
  for (std::size_t i = 0; i < l.frames; ++i) l.add(i, hiss[i] * env[i]);
  return finish(l, 0.35f, "pencil");
}

AudioClip synthWater() {
  Loop l(1, 2.0f);
  Rng rng(0x3a7e);
  // The steady rush: low-passed noise.
  std::vector<float> rush(l.frames);
  for (float& v : rush) v = rng.noise();
  lowPassCircular(rush, 900);
  lowPassCircular(rush, 1800);
  for (std::size_t i = 0; i < l.frames; ++i) l.add(i, rush[i] * 2.2f);
  // Bubbles: short rising chirps.
  const SineTable& sn = sine();
  for (int b = 0; b < 70; ++b) {
    float start = rng.range(0, 2.0f), f0 = rng.range(450, 1400), tau = rng.range(0.012f, 0.035f);
    float amp = rng.range(0.08f, 0.22f);
    auto first = static_cast<std::size_t>(start * kRate), n = static_cast<std::size_t>(tau * 5 * kRate);
    float phase = 0;
    for (std::size_t i = 0; i < n; ++i) {
      float t = static_cast<float>(i) / kRate;
      float f = f0 * (1 + 3.0f * t / (tau * 5));
      phase += f / kRate;
      float env = std::min(1.0f, t / 0.002f) * std::exp(-t / tau);
      l.add(first + i, amp * env * sn(phase));
    }
  }
  return finish(l, 0.4f, "water");
}

AudioClip synthWin() {
  Loop l(1, 1.4f);
  // C major arpeggio up to the octave, then a high sparkle.
  const int notes[] = {72, 76, 79, 84, 88};
  for (int i = 0; i < 5; ++i) {
    float start = i * 0.09f, len = 1.4f - start - 0.01f;
    tone(l, start, midiHz(notes[i]), i == 4 ? 0.18f : 0.25f, 0.35f, len, 0, {1.0f, 0.35f, 0.1f});
  }
  return finish(l, 0.7f, "win");
}

AudioClip synthClick() {
  Loop l(1, 0.04f);
  Rng rng(0xc1c);
  const SineTable& sn = sine();
  for (std::size_t i = 0; i < l.frames; ++i) {
    float t = static_cast<float>(i) / kRate;
    float fade = 1.0f - static_cast<float>(i) / l.frames;
    float v = 0.6f * sn(1800 * t) * std::exp(-t / 0.006f) + 0.4f * rng.noise() * std::exp(-t / 0.0015f);
    l.add(i, v * fade);
  }
  return finish(l, 0.5f, "click");
}

AudioClip synthMusic() {
  // 12 bars of 2 s (120 beats a minute): C, Am, F, G three times.
  constexpr float kBar = 2.0f, kBeat = 0.5f;
  Loop l(2, 12 * kBar);
  Rng rng(0x5eed);
  struct Chord {
    int bass;
    int tones[3];
  };
  const Chord chords[4] = {{36, {60, 64, 67}}, {45, {57, 60, 64}}, {41, {57, 60, 65}}, {43, {55, 59, 62}}};
  const int scale[] = {67, 69, 72, 74, 76, 79, 81};  // C major pentatonic around the fifth octave

  for (int bar = 0; bar < 12; ++bar) {
    const Chord& c = chords[bar % 4];
    float t0 = bar * kBar;
    // Pad: soft chord tones held over the bar, spread across the stereo field.
    for (int k = 0; k < 3; ++k)
      tone(l, t0, midiHz(c.tones[k]), 0.05f, 3.0f, kBar + 0.4f, -0.5f + 0.5f * k, {1.0f, 0.2f}, 0.25f);
    // Bass on beats one and three.
    for (int b : {0, 2}) tone(l, t0 + b * kBeat, midiHz(c.bass + (c.bass < 40 ? 12 : 0)), 0.16f, 0.5f, 1.0f, 0, {1.0f, 0.3f});
    // Melody on the eighths, chord tones on the strong beats; the last bar of each round rests more.
    for (int e = 0; e < 8; ++e) {
      bool strong = e % 2 == 0;
      float chance = (bar % 4 == 3) ? 0.3f : (strong ? 0.75f : 0.35f);
      if (rng.uniform() >= chance) continue;
      int note;
      if (strong) {
        note = c.tones[rng.next() % 3] + 12;
      } else {
        note = scale[rng.next() % 7];
      }
      tone(l, t0 + e * kBeat * 0.5f, midiHz(note), 0.11f, 0.35f, 1.2f, 0.25f, {1.0f, 0.0f, 0.12f});
    }
  }
  // A soft echo (circular, so the loop stays seamless).
  auto delay = static_cast<std::size_t>(0.375f * kRate) * 2;
  std::vector<float> dry = l.s;
  for (int pass = 0; pass < 2; ++pass)
    for (std::size_t i = 0; i < l.s.size(); ++i) {
      std::size_t j = (i + l.s.size() - delay) % l.s.size();
      // Echoes swap sides for a little width.
      std::size_t from = (j % 2 == 0) ? j + 1 : j - 1;
      l.s[i] = dry[i] + 0.28f * l.s[from];
    }
  return finish(l, 0.6f, "music");
}

// A clip whose shape is known from its loop's length; the samples are synthesised only when a
// sound device first plays it, so muted runs (tests, tools, the verifier) never make them.
AudioClip later(int channels, float seconds, const char* name, AudioClip (*synthesise)()) {
  return AudioClip::deferred(channels, static_cast<std::size_t>(seconds * kRate), kRate, name,
                             [synthesise] { return synthesise().samples(); });
}

}  // namespace

const AudioClip& makePencilSound() {
  static const AudioClip c = later(1, 1.0f, "pencil", synthPencil);
  return c;
}

const AudioClip& makeWaterSound() {
  static const AudioClip c = later(1, 2.0f, "water", synthWater);
  return c;
}

const AudioClip& makeWinSound() {
  static const AudioClip c = later(1, 1.4f, "win", synthWin);
  return c;
}

const AudioClip& makeMusic() {
  static const AudioClip c = later(2, 24.0f, "music", synthMusic);
  return c;
}

const AudioClip& makeClickSound() {
  static const AudioClip c = later(1, 0.04f, "click", synthClick);
  return c;
}

}  // namespace brim
