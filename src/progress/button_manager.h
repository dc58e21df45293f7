// The commands behind the buttons of the menus and the level screen, the sound settings, and the
// hint button's badges.
//
// `ButtonManager` carries retry, home, play, hint, next level and close, the settings panel with
// the sound-effects and music switches, the one-time starting grant (50 coins, no hints) and the
// main menu's overlay "Canvas1". Each button is wired to one command of one ButtonManager; a
// close button carries its own, so `Close` hides the panel it sits in.
//
// A hint costs one owned hint, else 100 coins, else a rewarded video; once granted it stays free
// on that level (also across retries) until `previousHintLevel` changes. `HintsButtonReferences`
// shows which of the three badges applies and stops the hint button when the water starts.
#pragma once

#include <array>

#include "platform/scene.h"
#include "platform/task.h"

namespace brim {

class Button;

/// Coins a hint costs.
inline constexpr int kHintPrice = 100;
/// Coins of the one-time starting grant.
inline constexpr int kStartingCoins = 50;
/// Template of the main menu's overlay.
inline constexpr const char* kOverlayTemplate = "Canvas1";
/// Label texts of the sound settings.
inline constexpr const char* kSfxOnText = "SFX : ON";  ///< sound effects on
inline constexpr const char* kSfxOffText = "SFX : OFF";  ///< sound effects off
inline constexpr const char* kMusicOnText = "MUSIC : ON";  ///< music on
inline constexpr const char* kMusicOffText = "MUSIC : OFF";  ///< music off

/// The menus' and the level screen's commands.
class ButtonManager : public Component {
 public:
  /// The settings panel.
  Ref<Entity> SettingsPanel;
  /// The label SfxSwitch fills.
  Ref<Entity> SettingsText;
  /// The sound-effects label Settings fills.
  Ref<Entity> SFXText;
  /// The music label, filled by Settings and BgmSwitch.
  Ref<Entity> BGMText;
  /// The prize wheel's panel.
  Ref<Entity> FreeSpinPanel;
  /// The wheel panel's spin button.
  Ref<Entity> SpinButton;
  /// The wheel panel's spin-again button.
  Ref<Entity> SpinAgain;
  /// The wheel panel's message text.
  Ref<Entity> ShowText;

  /// Starts the overlay task, then makes the starting grant.
  void start() override;

  /// Retry: counts a retry (not on a level won moments ago) and loads the active scene again.
  void Reload();
  /// Back to the main menu; the hint and ad levels are forgotten.
  void Home();
  /// Opens the level list.
  void Play();
  /// Shows the hint line, paid with a hint, 100 coins or a rewarded video (free once granted).
  void Hint();
  /// The next level, or after the last one the level list or the reward panel.
  void NextLevel();
  /// Hides the parent of this command's object (the panel a close button sits in).
  void Close();
  /// Fills the sound labels and shows the settings panel.
  void Settings();
  /// Toggles the sound effects.
  void SfxSwitch();
  /// Toggles the music and applies it to the music player.
  void BgmSwitch();
  /// Opens the wheel panel: free while "FirstOpen" is set, else for a rewarded video.
  void FreeSpinPanelOpener();
  /// Spins the wheel (the spin button hides, so one press is one spin) and uses the free spin.
  void ClickFreeSpin();
  /// Hides the wheel panel.
  void CloseFreeSpinPanel();
  /// One more spin for a rewarded video: the spin button comes back.
  void spinAgain();

  /// 1 once a hint was granted through this instance.
  int hintState() const { return state; }

 private:
  Task overlayTask();
  void grantHint();
  int state = 0;
};

/// The hint button: its three badges and its interactable flag.
class HintsButtonReferences : public Component {
 public:
  /// The live instance (the first one alive registers).
  static HintsButtonReferences* Instance;
  /// The badges: 0 hints owned (first child: the count), 1 the coin price, 2 the video.
  std::array<Ref<Entity>, 3> hintType;
  /// The hint button.
  Ref<Button> hintButton;

  /// Registers as Instance when none is alive.
  void awake() override;
  /// Shows the badge that matches the player state.
  void start() override;
  /// Unregisters.
  void onDestroy() override;

  /// Shows exactly one badge: hints owned, else the price when coins suffice, else the video.
  void CheckHintsStatus();
  /// Makes the hint button non-interactable (the water has started).
  void ToggleHintInteracctibility();
};

/// Connects level play's hint-button hook to HintsButtonReferences::Instance.
void connectLevelScreenHooks();

}  // namespace brim
