/*
 * Keeps the enabled panels in one static list in opening order and spends an Escape press on a
 * single action: the topmost panel closes, or `back` runs when no panel is open.
 */
#include "progress/escape.h"

#include <algorithm>

#include "platform/input.h"

namespace brim {

std::vector<ClosablePanel*> ClosablePanel::open_;

void ClosablePanel::onEnable() {
  // Removing first keeps one entry per panel: enabling again moves it to the top.
  leave();
  open_.push_back(this);
}

void ClosablePanel::onDisable() { leave(); }

void ClosablePanel::onDestroy() { leave(); }

void ClosablePanel::leave() { open_.erase(std::remove(open_.begin(), open_.end(), this), open_.end()); }

void ClosablePanel::Close() {
  if (onClose) {
    onClose();
    return;
  }
  entity().setActive(false);
}

ClosablePanel* ClosablePanel::topmost() {
  // A panel whose entity is going away (or whose scene is being replaced) no longer counts.
  for (auto it = open_.rbegin(); it != open_.rend(); ++it)
    if ((*it)->alive() && (*it)->entity().activeInHierarchy()) return *it;
  return nullptr;
}

void EscapeBack::update() {
  if (input().keyDown(Key::Escape)) Escape();
}

void EscapeBack::Escape() {
  if (ClosablePanel* panel = ClosablePanel::topmost()) {
    panel->Close();
    return;
  }
  if (back) back();
}

}  // namespace brim
