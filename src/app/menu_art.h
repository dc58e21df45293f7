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
inline constexpr const char* kStarOn = "StarOn";
inline constexpr const char* kButtonGreen = "ButtonGreen";
inline constexpr const char* kButtonBlue = "ButtonBlue";
inline constexpr const char* kButtonOrange = "ButtonOrange";
inline constexpr const char* kButtonPink = "ButtonPink";
inline constexpr const char* kRoundBlue = "RoundBlue";
inline constexpr const char* kRoundOrange = "RoundOrange";
inline constexpr const char* kRoundGreen = "RoundGreen";
inline constexpr const char* kIconHome = "IconHome";
inline constexpr const char* kIconRetry = "IconRetry";
inline constexpr const char* kIconHint = "IconHint";
inline constexpr const char* kIconVideo = "IconVideo";
inline constexpr const char* kIconSettings = "IconSettings";
inline constexpr const char* kIconPlay = "IconPlay";
inline constexpr const char* kIconClose = "IconClose";
inline constexpr const char* kIconWheel = "IconWheel";
inline constexpr const char* kCoin = "Coin";
inline constexpr const char* kBadgeRed = "BadgeRed";
inline constexpr const char* kBadgeGold = "BadgeGold";
inline constexpr const char* kBadgePurple = "BadgePurple";
inline constexpr const char* kCard = "Card";
inline constexpr const char* kRibbon = "Ribbon";
inline constexpr const char* kMenuBackground = "MenuBackground";
inline constexpr const char* kSpinner = "Spinner";
inline constexpr const char* kHeroGlass = "HeroGlass";
inline constexpr const char* kTopBar = "TopBar";

/// Registers every menu picture by name (painting happens on first load).
void registerMenuPictures();

}  // namespace brim::menu_art
