// Audio: a sound made in code with the platform's synthesiser (a bell-like arpeggio over a soft
// noise bed), played in a loop by an AudioSource, with its waveform drawn and a playhead that
// follows the source. Without a sound device (headless) the source runs muted but keeps its time.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "common/example.h"
#include "platform/synth.h"

namespace brim::examples {
namespace {

constexpr float kLength = 2.0f;  // seconds of the loop
constexpr float kWidth = 4.6f;   // world units the waveform spans

AudioClip makeChime() {
  using namespace synth;
  Loop l(1, kLength);
  Rng rng(42);
  std::vector<float> bed(l.frames);
  for (float& v : bed) v = rng.noise();
  lowPassCircular(bed, 600);
  for (std::size_t i = 0; i < l.frames; ++i) l.add(i, bed[i] * 0.6f);
  const int notes[] = {69, 72, 76, 81, 76, 72};
  for (int i = 0; i < 6; ++i)
    tone(l, i * kLength / 6, midiHz(notes[i]), 0.3f, 0.25f, kLength / 3, 0, {1.0f, 0.4f, 0.15f});
  return finish(l, 0.6f, "chime");
}

// Moves its entity along the waveform as the source plays.
class Playhead final : public Component {
 public:
  explicit Playhead(Ref<AudioSource> source) : source_(source) {}
  void update() override {
    AudioSource* s = source_.get();
    if (!s || !s->isPlaying()) return;
    float at = std::fmod(s->time(), kLength) / kLength;
    entity().setPosition({-kWidth / 2 + at * kWidth, 0, 0});
  }

 private:
  Ref<AudioSource> source_;
};

void buildScene(Engine& e) {
  addCamera(e, {0.1f, 0.12f, 0.18f, 1});

  AudioClip clip = makeChime();
  Entity* speaker = e.create("Speaker");
  auto* source = speaker->add<AudioSource>(AudioSourceDef{.clip = clip, .loop = true, .volume = 0.7f,
                                                          .playOnAwake = true});

  // The waveform: the loudest sample of each of 240 slices, mirrored above and below the axis.
  const auto& pcm = clip.samples();
  const int slices = 240;
  LineDef upper{.startWidth = 0.03f, .endWidth = 0.03f, .capVertices = 4, .sortingOrder = 1};
  upper.startColor = upper.endColor = {0.45f, 0.85f, 1, 1};
  LineDef lower = upper;
  for (int k = 0; k < slices; ++k) {
    std::size_t a = pcm.size() * k / slices, b = pcm.size() * (k + 1) / slices;
    int peak = 0;
    for (std::size_t i = a; i < b; ++i) peak = std::max(peak, std::abs(static_cast<int>(pcm[i])));
    float x = -kWidth / 2 + kWidth * k / (slices - 1), y = 1.5f * peak / 32767.0f;
    upper.points.push_back({x, y, 0});
    lower.points.push_back({x, -y, 0});
  }
  e.create("Upper")->add<LineRenderer>(upper);
  e.create("Lower")->add<LineRenderer>(lower);

  Entity* head = e.create("Playhead");
  LineDef bar{.points = {{0, -1.8f, 0}, {0, 1.8f, 0}}, .useWorldSpace = false, .startWidth = 0.05f,
              .endWidth = 0.05f, .capVertices = 4, .sortingOrder = 2};
  bar.startColor = bar.endColor = {1, 0.75f, 0.3f, 1};
  head->add<LineRenderer>(bar);
  head->add<Playhead>(Ref<AudioSource>(source));
}

}  // namespace
}  // namespace brim::examples

int main(int argc, char** argv) {
  return brim::examples::runExample(argc, argv,
                                    {.name = "audio", .build = brim::examples::buildScene, .seconds = 0.7f});
}
