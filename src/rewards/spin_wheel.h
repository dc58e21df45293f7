// The prize wheel and the free-spin button of the level-complete panel.
//
// `SpinWheel` sits on the wheel of the wheel panel. `callSpin` draws how many whole turns the spin
// makes (3 to 5) and which sector it stops on (sectors 2 and 3 are drawn again up to twice, so
// they come up rarely: 1/54 each of six sectors), then `SpinTheWheel` turns the wheel once per
// frame along the easing curve for 5.5, 6 or 6.5 seconds and stops exactly on the sector, pays
// its prize ("Coins" or "HintCount") and shows the spin-again and back buttons.
//
// `ActiveFreeButton` reveals its button one second after a level is won.
#pragma once

#include <functional>
#include <vector>

#include "platform/scene.h"
#include "platform/task.h"

namespace brim {

class Label;
namespace device {
class Random;
}

/// Name of the wheel panel's coin balance text.
inline constexpr const char* kCoinToShowName = "CoinToShow";
/// Name of the wheel panel's hint balance text.
inline constexpr const char* kHintsToShowName = "HintsToShow";

/// The prize wheel.
class SpinWheel : public Component {
 public:
  /// The wheel that became active last.
  static SpinWheel* instance;

  /// Prize of each sector: prize[i] is marked by the pointer at rotation i * anglePerItem.
  std::vector<int> prize;
  /// The spin's shape: progress 0..1 to travel fraction 0..1.
  std::function<float(float)> animationCurves;
  /// True while a spin runs.
  bool spinning = false;
  /// 360 / number of sectors, whole degrees.
  float anglePerItem = 0;
  /// Whole turns of the current spin (3, 4 or 5).
  int randomTime = 0;
  /// Sector the current spin stops on.
  int itemNumber = 0;
  /// The prize message.
  Ref<Label> t;
  /// The spin-again button.
  Ref<Entity> spinAgainRef;
  /// The button that leaves the panel (hidden while the wheel turns).
  Ref<Entity> spinBack;

  /// Wheel start: becomes instance, computes anglePerItem, fills the balance texts.
  void start() override;
  /// Clears instance.
  void onDestroy() override;

  /// Draws the result and starts the spin.
  void callSpin();
  /// The spin: turns the wheel from where it stands to maxAngle in `time` seconds, then pays.
  Task SpinTheWheel(float time, float maxAngle);

 private:
  void pay(int value);
};

/// The sector a spin stops on, of `sectors`: a uniform draw, made again (at most twice) when it
/// falls on sector 2 or 3.
int drawSector(device::Random& rng, int sectors);

/// The prize table: the message of a prize value, the key it adds to and the balance text it
/// refreshes; false for a value the wheel does not pay.
struct PrizePayout {
  const char* message;  ///< the text written into the message display
  const char* key;      ///< "Coins" or "HintCount"
  int amount;           ///< added to the key
  const char* display;  ///< the balance text refreshed
};
/// The payout of a prize value, or nullptr for a value outside the table.
const PrizePayout* prizePayout(int value);

/// Reveals the free-spin button one second after a level is won.
class ActiveFreeButton : public Component {
 public:
  /// The first one created.
  static ActiveFreeButton* instance;
  /// The button it reveals.
  Ref<Entity> free;

  /// Registers as instance when none is alive.
  void awake() override;
  /// Clears instance.
  void onDestroy() override;
  /// Asks for call() one second later.
  void activatethebutton();
  /// Shows `free`.
  void call();
};

}  // namespace brim
