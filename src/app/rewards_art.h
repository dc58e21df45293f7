// The prize wheel's and the house ads' pictures, painted by our own code: the wheel with its
// prizes written on the sectors, its pointer, and the desktop ad network's banner, interstitial
// card and video picture, which advertise Brimlet's own levels.
#pragma once

#include <vector>

#include "platform/image.h"

namespace brim::rewards_art {

/// The wheel, 640 px: sector i (clockwise from the top) carries prize[i] ("150" coins, "3" hints).
Texture wheel(const std::vector<int>& prize);
/// The red pointer above the wheel, pointing down, 120 x 140 px.
Texture pointer();
/// The house ads of the desktop ad network.
struct HouseAds {
  Texture banner;        ///< 960 x 150
  Texture interstitial;  ///< 720 x 960
  Texture video;         ///< 512 x 512
};
/// The house ads, each painted when first shown (once per run; later calls return the same pictures).
const HouseAds& houseAds();

}  // namespace brim::rewards_art
