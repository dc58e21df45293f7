// The menus' pictures, painted by our own code and registered by name as built-in pictures
// (progress/pictures.h): the level buttons "LevelUnlock" and "LevelLock", stars, button faces,
// white icons, badges, cards, backgrounds and the spinner.
//
// Every picture is painted from signed distance functions with one soft pixel of anti-aliasing
// at its edges, on first use, and kept for the run. Sizes are in pixels at the canvas's design
// scale (1080 x 1920 design units); the UI stretches them over their rects.
#pragma once

namespace brim::menu_art {

/// Picture names registered by registerMenuPictures (besides "LevelUnlock" and "LevelLock").
inline constexpr const char* kStarOn = "StarOn";  ///< a filled star, 96 px
inline constexpr const char* kButtonGreen = "ButtonGreen";  ///< a green glossy button face, 520 x 180
inline constexpr const char* kButtonBlue = "ButtonBlue";  ///< the same in blue
inline constexpr const char* kButtonOrange = "ButtonOrange";  ///< the same in orange
inline constexpr const char* kButtonPink = "ButtonPink";  ///< the same in pink
inline constexpr const char* kRoundBlue = "RoundBlue";  ///< a round blue button, 176 px
inline constexpr const char* kRoundOrange = "RoundOrange";  ///< the same in orange
inline constexpr const char* kRoundGreen = "RoundGreen";  ///< the same in green
inline constexpr const char* kIconHome = "IconHome";  ///< white icons, 128 px: a house
inline constexpr const char* kIconRetry = "IconRetry";  ///< a round arrow
inline constexpr const char* kIconHint = "IconHint";  ///< a light bulb
inline constexpr const char* kIconVideo = "IconVideo";  ///< a camera with a play sign
inline constexpr const char* kIconSettings = "IconSettings";  ///< a gear
inline constexpr const char* kIconPlay = "IconPlay";  ///< a play triangle
inline constexpr const char* kIconClose = "IconClose";  ///< a cross
inline constexpr const char* kIconWheel = "IconWheel";  ///< a prize wheel (in colour)
inline constexpr const char* kCoin = "Coin";  ///< a gold coin, 112 px
inline constexpr const char* kBadgeRed = "BadgeRed";  ///< a red rounded badge, 120 x 80
inline constexpr const char* kBadgeGold = "BadgeGold";  ///< a gold badge, 160 x 80
inline constexpr const char* kBadgePurple = "BadgePurple";  ///< a purple badge, 120 x 80
inline constexpr const char* kCard = "Card";  ///< a white card with a blue rim, 880 x 1000
inline constexpr const char* kRibbon = "Ribbon";  ///< a red title ribbon, 760 x 170
inline constexpr const char* kMenuBackground = "MenuBackground";  ///< the menus' sky with bubbles and waves, 270 x 480
inline constexpr const char* kSpinner = "Spinner";  ///< a ring of white dots, 128 px
inline constexpr const char* kHeroGlass = "HeroGlass";  ///< the main menu's glass with water and a drawn line, 560 px
inline constexpr const char* kTopBar = "TopBar";  ///< a dark see-through pill for counters, 300 x 100

/// Registers every menu picture by name (painting happens on first load).
void registerMenuPictures();

}  // namespace brim::menu_art
