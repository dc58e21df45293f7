// The synthesiser's building blocks (see synth.h).
#include "platform/synth.h"

#include <algorithm>
#include <cmath>

namespace brim::synth {

namespace {
// Builds sounds by summing sine harmonics into a float buffer and converting the mix to 16-bit at
// the end. tone shapes each sample and Loop::add wraps and pans it; finish then scales the whole
// mix to its peak, so levels before that matter only relative to each other.
constexpr float kTwoPi = 6.28318530718f;
}  // namespace

SineTable::SineTable() {
  for (int i = 0; i <= N; ++i) t[i] = std::sin(kTwoPi * i / N);
}

float SineTable::operator()(float phase) const {
  // Dropping the whole turns also handles negative phases: -0.25 becomes 0.75, table position
  // 3072.
  phase -= std::floor(phase);
  float x = phase * N;
  int i = static_cast<int>(x);
  float f = x - i;
  return t[i] + (t[i + 1] - t[i]) * f;
}

const SineTable& sine() {
  static const SineTable table;
  return table;
}

float midiHz(int note) { return 440.0f * std::pow(2.0f, (note - 69) / 12.0f); }

Loop::Loop(int ch, float seconds)
    : channels(ch), frames(static_cast<std::size_t>(seconds * kRate)), s(frames * ch, 0.0f) {}

void Loop::add(std::size_t frame, float v, float pan) {
  std::size_t i = frame % frames;
  if (channels == 1) {
    s[i] += v;
  } else {
    // The squares of the two gains add up to 1, so loudness holds across the pan; the centre gives
    // each side about 0.707. A pan outside -1 to 1 would put a negative number under a root.
    s[i * 2] += v * std::sqrt(0.5f * (1 - pan));
    s[i * 2 + 1] += v * std::sqrt(0.5f * (1 + pan));
  }
}

void lowPassCircular(std::vector<float>& x, float cutoffHz) {
  float a = 1.0f - std::exp(-kTwoPi * cutoffHz / kRate);
  float y = 0;
  for (int pass = 0; pass < 2; ++pass)
    for (float& v : x) {
      y += a * (v - y);
      // The first pass only settles y on the loop's end; writing then would filter the samples
      // twice.
      if (pass == 1) v = y;
    }
}

void tone(Loop& out, float start, float hz, float amp, float decay, float length, float pan,
          std::initializer_list<float> harmonics, float attack) {
  const SineTable& sn = sine();
  auto first = static_cast<std::size_t>(start * kRate);
  auto n = static_cast<std::size_t>(length * kRate);
  for (std::size_t i = 0; i < n; ++i) {
    float t = static_cast<float>(i) / kRate;
    float env = std::min(1.0f, t / attack) * std::exp(-t / decay);
    // A soft end keeps the cut inaudible.
    float tail = length - t;
    // The last 20 ms fall linearly to zero.
    if (tail < 0.02f) env *= tail / 0.02f;
    float v = 0;
    int k = 1;
    for (float w : harmonics) {
      v += w * sn(hz * k * t);
      ++k;
    }
    out.add(first + i, v * amp * env, pan);
  }
}

AudioClip finish(const Loop& l, float peak, const char* name) {
  // The tiny starting peak keeps a silent loop from dividing by zero.
  float m = 1e-6f;
  for (float v : l.s) m = std::max(m, std::fabs(v));
  float g = peak / m;
  std::vector<std::int16_t> pcm(l.s.size());
  for (std::size_t i = 0; i < l.s.size(); ++i)
    pcm[i] = static_cast<std::int16_t>(std::lround(std::clamp(l.s[i] * g, -1.0f, 1.0f) * 32767.0f));
  return AudioClip::fromSamples(std::move(pcm), l.channels, kRate, name);
}

}  // namespace brim::synth
