// The cross-promotion in the scenes: the persistent cache and list fetch made by the start scene,
// and the promotion popup of the main menu, opened by the daily-check controller's start.
#pragma once

namespace brim {

class Engine;

/// Name of the promotion popup's panel (the daily check starts the promotion when it exists).
inline constexpr const char* kPromotionPopupPanel = "Panel";

/// Start scene: the promotion cache (its index read at once) and the list fetch, both kept for
/// the whole run.
void addPromotionObjects(Engine& e);
/// Main menu: the popup panel (hidden until a cached promotion is shown) with its picture,
/// heading, play and close buttons, and the scene's GamePromotion.
void addPromotionPopup(Engine& e);
/// Connects the daily-check controller's start to the show task of the scene's promotion.
void connectPromotion();

}  // namespace brim
