// The share and rate wiring: the level screen's share button and the store page of the play
// controller's rate prompt; the main menu's rate, like, privacy and terms buttons.
#pragma once

namespace brim {

class Engine;
class Entity;
class GameManager;

/// Adds the share button ("ShareButton", with its ShareLevel) to the level scene's HUD canvas and
/// gives the play controller the store page address of its rate prompt.
void addLevelShareAndRate(Engine& engine, Entity* canvas, GameManager* gm);

/// Adds the main menu's row of "RateButton" (PopupView), "LikeButton" (FacebookLike) and the
/// "PrivacyButton" and "TermsButton" links (PrivacyPolicies) under the menu's canvas.
void addMenuRateAndLinks(Engine& engine, Entity* canvas);

}  // namespace brim
