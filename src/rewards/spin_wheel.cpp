/*
 * Runs a prize spin from draw to payout. callSpin fixes the result first and stores it in
 * itemNumber; the SpinTheWheel task then only animates towards that sector, and once the wheel
 * rests it looks up the sector's value and pays it through the payout table. Balances live in the
 * player preferences, and the labels on the panel are refreshed from them at start and after a
 * payout.
 */
#include "rewards/spin_wheel.h"

#include <cmath>
#include <string>

#include "platform/device.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/prefs.h"
#include "platform/time.h"
#include "platform/ui.h"
#include "state/keys.h"

namespace brim {
namespace {

// The payouts, tested in this order.
constexpr PrizePayout kPayouts[] = {
    {"You have recieved 150 coins", keys::Coins, 150, kCoinToShowName},
    {"You have recieved 50 coins", keys::Coins, 50, kCoinToShowName},
    {"You have recieved 3 hints", keys::HintCount, 3, kHintsToShowName},
    {"You have recieved 200 coins", keys::Coins, 200, kCoinToShowName},
    {"You have recieved 100 coins", keys::Coins, 100, kCoinToShowName},
    {"You have recieved 1 hint", keys::HintCount, 1, kHintsToShowName},
};

void setLabel(const char* name, int value) {
  if (Entity* e = Engine::current().findIncludingInactive(name))
    if (auto* l = e->getInChildren<Label>()) l->setText(std::to_string(value));
}

void show(const Ref<Entity>& e, bool on) {
  if (Entity* x = e.get()) x->setActive(on);
}

}  // namespace

// The third draw stands whatever it is, so sectors 2 and 3 stay possible. With six sectors each of
// the other four comes up 13 times in 54.
int drawSector(device::Random& rng, int sectors) {
  int item = rng.rangeInt(0, sectors);
  // Sectors 2 and 3 are the rare ones: drawn again, and a second time if they come up again.
  if (item == 2 || item == 3) {
    item = rng.rangeInt(0, sectors);
    if (item == 2 || item == 3) item = rng.rangeInt(0, sectors);
  }
  return item;
}

// The amount alone identifies a payout, so amounts must stay unique across coins and hints: 3
// always means hints, 50 always coins. The result points into the static table and is not owned by
// the caller.
const PrizePayout* prizePayout(int value) {
  for (const PrizePayout& p : kPayouts)
    if (p.amount == value) return &p;
  return nullptr;
}

// ---------------------------------------------------------------------------------------------
// SpinWheel

SpinWheel* SpinWheel::instance = nullptr;

void SpinWheel::start() {
  instance = this;
  spinning = false;
  // Integer division drops any fraction: 6 sectors give 60 degrees, 7 give 51. The empty case
  // avoids dividing by zero.
  anglePerItem = prize.empty() ? 0.0f : static_cast<float>(360 / static_cast<int>(prize.size()));
  setLabel(kHintsToShowName, prefs().getInt(keys::HintCount));
  setLabel(kCoinToShowName, prefs().getInt(keys::Coins));
}

void SpinWheel::onDestroy() {
  if (instance == this) instance = nullptr;
}

void SpinWheel::callSpin() {
  // The scene guarantees at least one sector; a wheel without any has nothing to stop on.
  if (prize.empty()) return;
  int n = static_cast<int>(prize.size());
  device::Random& rng = device::random();
  randomTime = rng.rangeInt(3, 6);
  itemNumber = drawSector(rng, n);
  show(spinBack, false);
  // For example, 4 turns and sector 5 of six give 4 * 0.5 + 4 = 6 seconds and 4 * 360 + 5 * 60 =
  // 1740 degrees, which comes to rest at 300.
  startTask(SpinTheWheel(static_cast<float>(randomTime) * 0.5f + 4,
                         static_cast<float>(randomTime * 360) + static_cast<float>(itemNumber) * anglePerItem),
            "SpinTheWheel");
}

Task SpinWheel::SpinTheWheel(float time, float maxAngle) {
  spinning = true;
  float elapsed = 0;
  // fmod keeps the sign, so -60 becomes 300 below. With start in 0 to 360 and at least three turns
  // in maxAngle, the travel stays above two full turns forward.
  float start = std::fmod(entity().localEuler().z, 360.0f);
  if (start < 0) start += 360;
  float travel = maxAngle - start;
  auto turnTo = [this](float z) {
    Vec3 e = entity().localEuler();
    entity().setLocalEuler({e.x, e.y, z});
  };
  // Progress stays below 1 inside the loop, so the last step to the exact angle is made after it.
  // Without a curve the wheel turns at constant speed.
  while (elapsed < time) {
    float p = elapsed / time;
    turnTo(start + travel * (animationCurves ? animationCurves(p) : p));
    elapsed += deltaTime();
    co_await NextFrame{};
  }
  // start + travel is maxAngle: the wheel always stops on the drawn sector.
  turnTo(start + travel);
  spinning = false;
  // Payment happens only here, after the last turn, so a task that ends early pays nothing. The
  // index is the one callSpin stored, which must have run first.
  int value = prize[static_cast<std::size_t>(itemNumber)];
  log::info("Prize: " + std::to_string(value));
  pay(value);
  show(spinAgainRef, true);
  show(spinBack, true);
}

// A value outside the table changes neither balance nor message. Otherwise a prize of 150 on 40
// coins stores 190 and shows the same total.
void SpinWheel::pay(int value) {
  const PrizePayout* p = prizePayout(value);
  if (!p) return;
  int now = prefs().getInt(p->key) + p->amount;
  prefs().setInt(p->key, now);
  if (Label* l = t.get()) l->setText(p->message);
  setLabel(p->display, now);
}

// ---------------------------------------------------------------------------------------------
// ActiveFreeButton

ActiveFreeButton* ActiveFreeButton::instance = nullptr;

// Unlike SpinWheel, the first live holder keeps the slot; a later copy stays in the scene
// unregistered.
void ActiveFreeButton::awake() {
  if (!instance || !instance->alive()) instance = this;
}

void ActiveFreeButton::onDestroy() {
  if (instance == this) instance = nullptr;
}

void ActiveFreeButton::activatethebutton() {
  invoke("call", 1.0f, [this] { call(); });
}

void ActiveFreeButton::call() {
  if (Entity* f = free.get()) f->setActive(true);
}

}  // namespace brim
