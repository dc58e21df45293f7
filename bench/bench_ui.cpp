// UI cost on the biggest screen the game has: a level list of 100 buttons (image, button, number
// label, three stars each) in a scroll view. Hit test of one press, a frame of pointer dispatch while
// dragging, and drawing the UI layer on the headless software renderer.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/engine.h"
#include "platform/input.h"
#include "platform/loop.h"
#include "platform/render.h"
#include "platform/ui.h"

using namespace brim;

namespace {

// Builds the same entity tree for the hit-test, drag and draw benchmarks: a canvas, a scroll view,
// a three-column grid and one button per level. Only the drag benchmark uses the returned view;
// the other two need just the tree inside the engine.
ScrollView* buildLevelList(Engine& e, int levels) {
  Entity* canvas = e.create("Canvas");
  canvas->add<Canvas>();
  Entity* viewport = e.create("Scroll", canvas);
  viewport->add<RectTransform>(fillParent(90, 200, 90, 100));
  ScrollView* sv = viewport->add<ScrollView>();
  Entity* content = e.create("Content", viewport);
  auto* rt = content->add<RectTransform>(
      RectTransformDef{.anchorMin = {0.5f, 0}, .anchorMax = {0.5f, 0}, .pivot = {0.5f, 0}});
  content->add<GridLayout>(GridLayoutDef{.cellSize = {300, 280}, .columns = 3, .resizeChildren = false});
  // Integer division plus one leaves room for a partly filled last row: 100 levels give 33 + 1 =
  // 34 rows, so 34 * 280 + 20 = 9540 high. The width is three 300-wide cells.
  rt->setSize(900, (levels / 3 + 1) * 280.0f + 20);
  sv->setContent(rt);
  Texture star = makeStar(48, {1, 0.8f, 0.1f, 1});
  Texture plate = makeRoundedRect(120, 120, 16, {0.3f, 0.6f, 1, 1});
  for (int i = 1; i <= levels; ++i) {
    Entity* b = e.create(std::to_string(i), content);
    b->add<RectTransform>(anchoredRect({0, 0}, {0, 0}, {120, 120}));
    // Doubling the 120-unit button makes it 240 across, which still fits the 300 by 280 cell.
    b->setLocalScale({2, 2, 1});
    b->add<Image>(ImageDef{.texture = plate});
    b->add<Button>();
    Entity* label = e.create("Label", b);
    label->add<RectTransform>(fillParent(0, 0, 0, 30));
    label->add<Label>(LabelDef{.text = std::to_string(i), .fontSize = 44, .color = {1, 1, 1, 1}, .bold = true});
    Entity* stars = e.create("Stars", b);
    stars->add<RectTransform>(anchoredRect({0.5f, 1}, {0, -4}, {96, 30}));
    // Stars start at x = 0, 32 and 64, so the last ends at 94, inside the 96-wide row.
    for (int s = 0; s < 3; ++s) {
      Entity* st = e.create("Star", stars);
      st->add<RectTransform>(anchoredRect({0, 0.5f}, {s * 32.0f, 0}, {30, 30}));
      st->add<Image>(ImageDef{.texture = star});
    }
  }
  return sv;
}

void BM_LevelListHitTest(benchmark::State& state) {
  Engine e;
  Runner run(e);
  buildLevelList(e, 100);
  // Run before the timed loop, so first-frame work stays out of the figure.
  run.frame();
  for (auto _ : state) benchmark::DoNotOptimize(ui().hitTest({270, 480}));
}
BENCHMARK(BM_LevelListHitTest);

void BM_LevelListDragFrame(benchmark::State& state) {
  Engine e;
  e.renderingEnabled = false;
  Runner run(e);
  ScrollView* sv = buildLevelList(e, 100);
  // Pressed once and never released, so every timed move continues the same drag.
  input().pressPointer({270, 800});
  run.frame();
  float y = 800;
  for (auto _ : state) {
    // Falls from 800 to 300 in 250 steps of 2, then jumps back to 800 in a single frame, so the
    // drag can go on for any number of iterations.
    y = y > 300 ? y - 2 : 800;
    input().movePointer({270, y});
    run.frame();
  }
  benchmark::DoNotOptimize(sv->contentOffset());
}
BENCHMARK(BM_LevelListDragFrame);

void BM_LevelListDraw(benchmark::State& state) {
  Engine e;
  Renderer& r = renderer();
  Runner run(e);
  buildLevelList(e, 100);
  run.frame();  // labels render their text once
  // No engine frame runs between draws, so only drawing is timed.
  for (auto _ : state) r.renderNow();
}
BENCHMARK(BM_LevelListDraw);

}  // namespace

BENCHMARK_MAIN();
