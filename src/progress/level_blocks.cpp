#include "progress/level_blocks.h"

#include <algorithm>
#include <array>
#include <climits>

namespace brim {
namespace {

struct NamedBlock {
  const char* name;
  BlockPalette palette;
};

constexpr Color rgb(int r, int g, int b, int a = 255) { return Color::rgb255(r, g, b, a); }

// Light skies and muted ridges: the stone (slate), wood (orange), hot (red), moving (teal) objects,
// the blue water and the dark ink line all keep their contrast against every one of these.
const std::array<NamedBlock, kNamedBlocks> kBlocks{{
    {"Meadow", {rgb(199, 227, 250), rgb(250, 245, 230), rgb(255, 249, 214), rgb(200, 226, 190),
                rgb(176, 212, 168), rgb(255, 255, 255, 150), Scenery::Hills}},
    {"Quarry", {rgb(226, 222, 212), rgb(248, 242, 228), rgb(255, 246, 220), rgb(222, 208, 186),
                rgb(206, 190, 166), rgb(255, 255, 255, 120), Scenery::Mesas}},
    {"Furnace", {rgb(252, 218, 196), rgb(255, 243, 226), rgb(255, 232, 190), rgb(240, 200, 186),
                 rgb(228, 184, 170), rgb(255, 246, 236, 140), Scenery::Peaks}},
    {"Glacier", {rgb(222, 236, 246), rgb(246, 250, 253), rgb(255, 255, 255), rgb(212, 224, 238),
                 rgb(196, 212, 230), rgb(255, 255, 255, 170), Scenery::Peaks}},
    {"Orchard", {rgb(226, 240, 206), rgb(253, 246, 226), rgb(255, 236, 214), rgb(206, 224, 176),
                 rgb(190, 214, 160), rgb(255, 255, 255, 140), Scenery::Hills}},
    {"Lagoon", {rgb(206, 238, 236), rgb(251, 244, 222), rgb(255, 250, 222), rgb(190, 224, 218),
                rgb(236, 222, 186), rgb(255, 255, 255, 150), Scenery::Dunes}},
    {"Canyon", {rgb(246, 222, 200), rgb(252, 240, 222), rgb(255, 238, 206), rgb(232, 198, 170),
                rgb(220, 182, 152), rgb(255, 250, 240, 130), Scenery::Mesas}},
    {"Twilight", {rgb(222, 214, 240), rgb(252, 232, 226), rgb(255, 240, 222), rgb(214, 204, 230),
                  rgb(200, 190, 220), rgb(255, 250, 255, 130), Scenery::Hills}},
    {"Harbor", {rgb(212, 224, 234), rgb(240, 242, 238), rgb(252, 250, 236), rgb(200, 212, 222),
                rgb(186, 200, 210), rgb(255, 255, 255, 150), Scenery::Dunes}},
    {"Summit", {rgb(214, 222, 246), rgb(248, 248, 252), rgb(255, 252, 236), rgb(206, 212, 232),
                rgb(226, 230, 242), rgb(255, 255, 255, 160), Scenery::Peaks}},
}};

// The highest block a level number can fall in, so its last level never passes INT_MAX.
constexpr int kLastBlock = (INT_MAX - 1) / kLevelsPerBlock + 1;

std::string roman(int n) {
  static constexpr std::array<std::pair<int, const char*>, 9> kDigits{
      {{100, "C"}, {90, "XC"}, {50, "L"}, {40, "XL"}, {10, "X"}, {9, "IX"}, {5, "V"}, {4, "IV"}, {1, "I"}}};
  std::string out;
  for (auto [value, text] : kDigits)
    for (; n >= value; n -= value) out += text;
  return out;
}

}  // namespace

int blockOfLevel(int level) {
  if (level < 1) return 1;
  return (level - 1) / kLevelsPerBlock + 1;
}

LevelBlock levelBlock(int number) {
  number = std::clamp(number, 1, kLastBlock);
  LevelBlock b;
  b.number = number;
  b.firstLevel = (number - 1) * kLevelsPerBlock + 1;
  b.lastLevel = static_cast<int>(std::min<long long>(static_cast<long long>(b.firstLevel) + kLevelsPerBlock - 1, INT_MAX));
  b.look = (number - 1) % kNamedBlocks;
  b.palette = kBlocks[static_cast<std::size_t>(b.look)].palette;
  b.name = kBlocks[static_cast<std::size_t>(b.look)].name;
  // The second time round is "II": a thousand levels end at "Summit X"; far beyond, plain numbers.
  const int round = (number - 1) / kNamedBlocks + 1;
  if (round > 1) {
    b.name += ' ';
    b.name += round < 400 ? roman(round) : std::to_string(round);
  }
  return b;
}

}  // namespace brim
