// The synthesiser: the building blocks the game's sounds are made of. Loops are rendered into a
// circular buffer (every sound that runs past the end continues at the start) and filtered
// circularly, so they repeat without a click. A seeded generator makes every run produce the same
// samples.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "platform/audio.h"

namespace brim::synth {

/// Samples a second of every synthesised clip.
constexpr int kRate = 44100;

/// A small, fast generator with a fixed seed (the same sounds every run).
struct Rng {
  std::uint32_t s;  ///< the state
  /// A generator started from `seed` (0 counts as 1).
  explicit Rng(std::uint32_t seed) : s(seed ? seed : 1) {}
  /// The next 32 random bits.
  std::uint32_t next() {
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    return s;
  }
  /// Uniform in [0, 1).
  float uniform() { return (next() >> 8) * (1.0f / 16777216.0f); }
  /// Uniform in [a, b).
  float range(float a, float b) { return a + (b - a) * uniform(); }
  /// Uniform in [-1, 1).
  float noise() { return uniform() * 2 - 1; }
};

/// Sine from a table: the music needs millions of samples at start-up.
struct SineTable {
  static constexpr int N = 4096;  ///< table steps per turn
  std::array<float, N + 1> t{};   ///< one turn, with the first value repeated at the end
  SineTable();
  /// sin(2 pi phase), phase in turns.
  float operator()(float phase) const;
};

/// The one sine table.
const SineTable& sine();

/// The frequency of a MIDI note (69 is A at 440 Hz).
float midiHz(int note);

/// A circular buffer of interleaved float frames.
struct Loop {
  int channels;          ///< 1 (mono) or 2 (stereo)
  std::size_t frames;    ///< length in frames
  std::vector<float> s;  ///< the samples, interleaved
  /// A silent loop this many seconds long.
  Loop(int ch, float seconds);
  /// Adds a mono value at a frame (wrapped), panned -1 (left) .. 1 (right).
  void add(std::size_t frame, float v, float pan = 0);
};

/// One-pole low-pass over a circular buffer of one channel: two passes so the state at the start
/// equals the state at the end.
void lowPassCircular(std::vector<float>& x, float cutoffHz);

/// A struck tone: harmonics with their weights, a short attack and an exponential decay.
void tone(Loop& out, float start, float hz, float amp, float decay, float length, float pan,
          std::initializer_list<float> harmonics, float attack = 0.006f);

/// The loop scaled to the peak and rounded to 16-bit samples, as a clip named `name`.
AudioClip finish(const Loop& l, float peak, const char* name);

}  // namespace brim::synth
