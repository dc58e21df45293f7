// Outlined text as the menus use it (the logo, captions): the outline surrounds the text evenly
// whatever the alignment, also when the label wraps at its width.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/ui.h"

using namespace brim;

namespace {

// Columns of the text's own colour (white) and of the outline (black) in a rendered label.
struct Extent {
  int textMin = 1 << 20, textMax = -1, outlineMin = 1 << 20, outlineMax = -1;
};

Extent extentOf(const Texture& t) {
  Extent e;
  for (int y = 0; y < t.height(); ++y)
    for (int x = 0; x < t.width(); ++x) {
      Color c = t.pixel(x, y);
      if (c.a < 0.5f) continue;
      if (c.r > 0.9f) e.textMin = std::min(e.textMin, x), e.textMax = std::max(e.textMax, x);
      if (c.r < 0.2f) e.outlineMin = std::min(e.outlineMin, x), e.outlineMax = std::max(e.outlineMax, x);
    }
  return e;
}

TEST(MenusText, OutlineSurroundsTheTextForEveryAlignment) {
  for (HAlign align : {HAlign::Left, HAlign::Center, HAlign::Right}) {
    for (int wrap : {0, 400}) {
      SCOPED_TRACE("alignment " + std::to_string(static_cast<int>(align)) + ", wrap " + std::to_string(wrap));
      TextCache cache;
      LabelDef def{.text = "50", .fontSize = 60, .color = {1, 1, 1, 1}, .bold = true, .hAlign = align,
                   .outlineWidth = 6, .outlineColor = {0, 0, 0, 1}};
      Extent e = extentOf(cache.update(def, 1, wrap));
      ASSERT_GE(e.textMax, e.textMin);
      // About the outline's width on both sides, and never shifted to one side.
      int left = e.textMin - e.outlineMin, right = e.outlineMax - e.textMax;
      EXPECT_GE(left, 4);
      EXPECT_GE(right, 4);
      EXPECT_LE(std::abs(left - right), 2);
    }
  }
}

}  // namespace
