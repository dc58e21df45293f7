// The Ui subsystem: pointer and keyboard dispatch, focus, and drawing the canvases.
#include "platform/ui.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "platform/input.h"
#include "platform/render.h"
#include "platform/ui_internal.h"

namespace brim {

// The nearest control at or above the target that handles presses itself.
UiElement* Ui::handlerFor(UiElement* target) {
  if (!target) return nullptr;
  // Climbs from the target through its parents, so a press on a plain child reaches the control
  // that contains it. The root canvas is itself searched before the climb stops there.
  for (Entity* e = &target->entity(); e; e = e->parent()) {
    for (auto& c : e->components()) {
      auto* el = dynamic_cast<UiElement*>(c.get());
      if (el && el->isActiveAndEnabled() && el->handlesPointer()) return el;
    }
    if (uidetail::isRootCanvas(*e)) break;
  }
  return nullptr;
}

namespace {

ScrollView* scrollViewAround(UiElement* target) {
  if (!target) return nullptr;
  for (Entity* e = &target->entity(); e; e = e->parent()) {
    if (auto* sv = e->get<ScrollView>(); sv && sv->isActiveAndEnabled()) return sv;
    if (uidetail::isRootCanvas(*e)) break;
  }
  return nullptr;
}

}  // namespace

Ui::Ui() {
  clipboardText = [] {
    std::string out;
    // The clipboard is only asked once SDL's video subsystem is up; without it the result is an
    // empty string. SDL hands over an allocated copy, which must go back through SDL_free.
    if (!SDL_WasInit(SDL_INIT_VIDEO) || !SDL_HasClipboardText()) return out;
    if (char* t = SDL_GetClipboardText()) {
      out = t;
      SDL_free(t);
    }
    return out;
  };
  ctrlHeld = [] { return (SDL_GetModState() & KMOD_CTRL) != 0; };
}

Ui::~Ui() = default;

Vec2 Ui::screenSize() const {
  if (layerRenderer_) {
    Vec2 s = layerRenderer_->screenSize();
    // A renderer that reports an empty size falls through to kDefaultScreen, so callers do not get
    // a zero extent from it.
    if (s.x > 0 && s.y > 0) return s;
  } else if (Engine::exists()) {
    if (Renderer* r = Engine::current().subsystem<Renderer>()) {
      Vec2 s = r->screenSize();
      if (s.x > 0 && s.y > 0) return s;
    }
  }
  return kDefaultScreen;
}

void Ui::addCanvas(Canvas* c) {
  if (!c || std::find(canvases_.begin(), canvases_.end(), c) != canvases_.end()) return;
  // A sequence number of 0 means not numbered yet. A canvas that is removed and added again keeps
  // its number, and so its place among canvases of equal sorting order.
  if (c->seq_ == 0) c->seq_ = ++canvasSeq_;
  canvases_.push_back(c);
}

void Ui::removeCanvas(Canvas* c) { canvases_.erase(std::remove(canvases_.begin(), canvases_.end(), c), canvases_.end()); }

std::vector<Canvas*> Ui::canvasesInOrder() const {
  std::vector<Canvas*> out;
  for (Canvas* c : canvases_)
    if (c->isActiveAndEnabled() && uidetail::isRootCanvas(c->entity())) out.push_back(c);
  std::stable_sort(out.begin(), out.end(), [](const Canvas* a, const Canvas* b) {
    if (a->sortingOrder() != b->sortingOrder()) return a->sortingOrder() < b->sortingOrder();
    return a->seq_ < b->seq_;
  });
  return out;
}

std::vector<Ui::Target> Ui::collectTargets() const {
  std::vector<Target> out;
  uidetail::Visitor v;
  v.element = [&](UiElement& el, const UiFrame& f, const std::optional<Rect>& clip) {
    if (!el.raycastTarget) return;
    Rect r = f.screenRect();
    // The target keeps only its visible part: a row scrolled partly out of its clip can be hit
    // only where it still shows, and hitTest skips one with no area left.
    out.push_back({&el, clip ? uidetail::intersect(*clip, r) : r});
  };
  for (Canvas* c : canvasesInOrder()) uidetail::walkCanvas(*c, v);
  return out;
}

UiElement* Ui::hitTest(Vec2 px) const {
  // Targets come from the same walk that drawAll uses, so the last one was drawn on top; searching
  // backwards finds the topmost first.
  auto targets = collectTargets();
  for (auto it = targets.rbegin(); it != targets.rend(); ++it)
    if (it->rect.w > 0 && it->rect.h > 0 && it->rect.contains(px)) return it->element;
  return nullptr;
}

void Ui::drawAll(Renderer& r) {
  uidetail::Visitor v;
  v.element = [&](UiElement& el, const UiFrame& f, const std::optional<Rect>&) { el.draw(r, f); };
  v.pushClip = [&](Rect clip) { r.pushScreenClip(clip); };
  v.popClip = [&] { r.popScreenClip(); };
  for (Canvas* c : canvasesInOrder()) uidetail::walkCanvas(*c, v);
}

void Ui::ensureLayer() {
  Renderer* r = Engine::current().subsystem<Renderer>();
  if (r == layerRenderer_) return;
  // The layer's callback captures this object, so the layer has to leave the old renderer before
  // its id is replaced, and again in shutdown.
  if (layerRenderer_ && layerId_ >= 0) layerRenderer_->removeScreenLayer(layerId_);
  layerRenderer_ = r;
  layerId_ = r ? r->addScreenLayer(kLayerOrder, [this](Renderer& rr) { drawAll(rr); }) : -1;
}

void Ui::pollEvents(Engine& e) {
  ensureLayer();
  // The flag covers the release frame of a press on the UI, then drops.
  if (!held_) pointerOnControl_ = false;
  Input* in = e.subsystem<Input>();
  if (!in) return;
  Vec2 at = in->pointerPosition();
  if (in->pointerDown()) press(at);
  else if (held_ && in->pointerHeld()) move(at);
  // Not an else branch: a press and release within the same frame run both press and release, so a
  // quick click is not lost. A pointer that is no longer held also ends the press, even without an
  // up event.
  if (held_ && (in->pointerUp() || !in->pointerHeld())) release(at);

  if (wheel_ != 0) {
    if (ScrollView* sv = scrollViewAround(hitTest(at))) sv->scrollBy(-wheel_ * sv->def.wheelStep);
    // The wheel amount is used up even when no scroll view lies under the pointer, so it cannot
    // scroll a list reached later.
    wheel_ = 0;
  }
  if (!held_)
    if (ScrollView* sv = gliding_.get()) sv->glide(e.clocks().unscaledDeltaTime);
  keyboard();
}

void Ui::press(Vec2 px) {
  held_ = true;
  pressAt_ = lastAt_ = px;
  dragVelocity_ = 0;
  dragging_.reset();
  if (ScrollView* g = gliding_.get()) g->velocity_ = 0;  // a touch stops a gliding list
  gliding_.reset();
  UiElement* target = hitTest(px);
  // Set for whatever element was hit, even if no control handles the press.
  pointerOnControl_ = target != nullptr;
  UiElement* handler = handlerFor(target);
  pressed_ = handler;
  pressScroll_ = scrollViewAround(target);
  // Focus is dropped before pointerDown runs, so a control that takes focus there keeps it.
  // Pressing the focused field again leaves its focus alone.
  if (focused_.get() && focused_.get() != handler) focused_.reset();
  if (handler) handler->pointerDown(px);
}

void Ui::move(Vec2 px) {
  float dt = Engine::current().clocks().unscaledDeltaTime;
  if (ScrollView* sv = dragging_.get()) {
    float unit = std::fabs(uiFrameOf(sv->entity()).scale.y);
    if (unit > 1e-6f) {
      // Dividing by the frame's scale turns pixels into the scroll view's own units: at scale 2, a
      // finger moving up 10 pixels scrolls by 5.
      float dy = -(px.y - lastAt_.y) / unit;  // finger up: content up, offset grows
      sv->scrollBy(dy);
      // Smooths the speed so one uneven frame does not decide the glide: a frame of 0.02 s moves
      // it a fifth of the way to the new value, and one of 0.1 s or longer replaces it.
      if (dt > 0) dragVelocity_ += (dy / dt - dragVelocity_) * std::min(1.0f, dt * 10);
    }
  } else if (ScrollView* sv = pressScroll_.get();
             sv && !dynamic_cast<Slider*>(pressed_.get()) && distance(px, pressAt_) > dragThreshold) {
    // The drag belongs to the scroll view from now on: the button under it loses the press.
    if (UiElement* p = pressed_.get()) p->pointerCancel();
    // With the press forgotten, release sends this control no pointerUp, so a drag does not end as
    // a click. Sliders are exempt above because they need the drag themselves.
    pressed_.reset();
    dragging_ = sv;
    float unit = std::fabs(uiFrameOf(sv->entity()).scale.y);
    if (unit > 1e-6f) sv->scrollBy(-(px.y - lastAt_.y) / unit);
  } else if (UiElement* p = pressed_.get()) {
    if (p->isActiveAndEnabled()) p->pointerMove(px);
  }
  lastAt_ = px;
}

void Ui::release(Vec2 px) {
  // Applies the last stretch of movement first; it may still pass the threshold and turn the press
  // into a drag.
  if (!(px == lastAt_)) move(px);
  held_ = false;
  if (ScrollView* sv = dragging_.get()) {
    if (sv->def.inertia) {
      // The drag's speed is handed over only here, and pollEvents glides the list while nothing is
      // held.
      sv->velocity_ = dragVelocity_;
      gliding_ = sv;
    }
  } else if (UiElement* p = pressed_.get()) {
    // The second argument tells the control whether the pointer was let go over it, by resolving
    // the handler afresh at the release point.
    if (p->isActiveAndEnabled()) p->pointerUp(px, handlerFor(hitTest(px)) == p);
  }
  pressed_.reset();
  pressScroll_.reset();
  dragging_.reset();
}

void Ui::keyboard() {
  TextField* f = focused_.get();
  if (!f) return;
  // A field that was disabled or hidden while focused loses its focus before it can receive typed
  // text.
  if (!f->isActiveAndEnabled()) {
    focused_.reset();
    return;
  }
  Input& in = *Engine::current().subsystem<Input>();
  if (!in.typedText().empty()) f->insert(in.typedText());
  if (in.keyDown('v') && ctrlHeld && ctrlHeld()) f->insert(clipboardText ? clipboardText() : std::string{});
  if (in.keyDown(Key::Backspace)) f->backspace();
  if (in.keyDown(Key::Return)) {
    // Focus is cleared before submit, so a field focused by the submit handler is not cleared
    // afterwards.
    focused_.reset();
    f->submit();
  } else if (in.keyDown(Key::Escape)) {
    focused_.reset();
  }
}

void Ui::shutdown(Engine&) {
  if (layerRenderer_ && layerId_ >= 0) layerRenderer_->removeScreenLayer(layerId_);
  layerRenderer_ = nullptr;
  layerId_ = -1;
  canvases_.clear();
}

Ui& ui() {
  Engine& e = engine();
  if (auto* u = e.subsystem<Ui>()) return *u;
  input();  // the UI reads the pointer after Input has applied the frame's events
  return *e.addSubsystem(std::make_unique<Ui>());
}

}  // namespace brim
