// Images, picture areas, buttons, sliders, scroll views and the editing side of text fields.
#include "platform/ui_controls.h"

#include <algorithm>
#include <cmath>

#include "platform/render.h"
#include "platform/ui.h"

namespace brim {

namespace {

// Turns pointer and text input into control state, and control state into drawing or layout
// changes. Images and picture areas draw straight to the screen; a button shows its state through
// the multiplier its target image applies when drawing. A slider keeps its value and moves the
// anchors of its fill and handle, while a scroll view stores no offset and works it out from the
// current rects. Text edits pass through one filter before they are stored. Click, change and
// submit handlers run from a copy of their list, so a handler may add others.
Color times(Color a, Color b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

// Screen angles turn clockwise with y downward; the entity's z angle is counter-clockwise.
float screenAngle(const Entity& e) { return -e.euler().z; }

}  // namespace

// ---------------------------------------------------------------------------------------------
// Image

Image::Image(ImageDef def)
    : preserveAspect(def.preserveAspect), texture_(std::move(def.texture)), color_(def.color) {
  raycastTarget = def.raycastTarget;
}

void Image::draw(Renderer& r, const UiFrame& f) {
  Rect dst = f.screenRect();
  Color c = times(color_, stateTint);
  if (c.a <= 0 || dst.w <= 0 || dst.h <= 0) return;
  if (!texture_.valid()) {
    r.fillScreenRect(dst, c);
    return;
  }
  if (preserveAspect && texture_.width() > 0 && texture_.height() > 0) {
    // The smaller ratio makes the whole picture fit. A 200x100 texture in a 300x300 rect gives k =
    // 1.5, so it is drawn 300x150, moved down by 75 pixels.
    float k = std::min(dst.w / texture_.width(), dst.h / texture_.height());
    float w = texture_.width() * k, h = texture_.height() * k;
    dst = {dst.x + (dst.w - w) / 2, dst.y + (dst.h - h) / 2, w, h};
  }
  r.drawScreenTexture(texture_, dst, c, screenAngle(entity()));
}

// ---------------------------------------------------------------------------------------------
// PictureArea

PictureArea::PictureArea(PictureAreaDef def)
    : uvRect(def.uvRect), color(def.color), texture_(std::move(def.texture)) {
  raycastTarget = def.raycastTarget;
}

void PictureArea::draw(Renderer& r, const UiFrame& f) {
  if (!texture_.valid() || color.a <= 0) return;
  Rect dst = f.screenRect();
  if (dst.w <= 0 || dst.h <= 0) return;
  float tw = static_cast<float>(texture_.width()), th = static_cast<float>(texture_.height());
  Rect uv = uvRect;
  if (uv == Rect{0, 0, 1, 1}) {
    r.drawScreenTexture(texture_, dst, color, screenAngle(entity()));
    return;
  }
  // Only the part of the uv rect that lies on the texture is shown, stretched over the area.
  float x0 = std::clamp(uv.x, 0.0f, 1.0f), y0 = std::clamp(uv.y, 0.0f, 1.0f);
  // The edges are clamped, not the width: uvRect {-0.5, 0, 1, 1} gives x from 0 to 0.5, so the
  // left half of the texture fills the area. A rect wholly outside collapses to nothing and draws
  // nothing.
  float x1 = std::clamp(uv.x + uv.w, 0.0f, 1.0f), y1 = std::clamp(uv.y + uv.h, 0.0f, 1.0f);
  if (x1 <= x0 || y1 <= y0) return;
  r.drawScreenTextureRegion(texture_, {x0 * tw, y0 * th, (x1 - x0) * tw, (y1 - y0) * th}, dst, color);
}

// ---------------------------------------------------------------------------------------------
// Button

Button::Button(ButtonDef def) : colors(def.colors), interactable_(def.interactable) { raycastTarget = true; }

Image* Button::targetImage() const {
  if (Image* img = target_.get()) return img;
  return entity().get<Image>();
}

void Button::applyTint() {
  Image* img = targetImage();
  if (!img) return;
  // Disabled wins over pressed. pressed() also needs the pointer over the button, so sliding off
  // shows the normal tint while the press is still held.
  img->stateTint = !interactable_ ? colors.disabled : pressed() ? colors.pressed : colors.normal;
}

// Does not look at interactable_: pointerUp checks it before calling, and a direct call runs the
// handlers even on a disabled button.
void Button::click() {
  // A handler may add or remove handlers, or destroy the button: run a copy.
  auto handlers = onClick_;
  for (auto& fn : handlers)
    if (fn) fn();
}

void Button::pointerDown(Vec2) {
  pressed_ = true;
  over_ = true;
  // Remembered so that a press begun while disabled cannot click if the button is enabled before
  // the release.
  pressedInteractable_ = interactable_;
}

void Button::pointerMove(Vec2 px) { over_ = screenRect().contains(px); }

void Button::pointerUp(Vec2, bool over) {
  bool wasPressed = pressed_;
  // Cleared before click(), because a handler may destroy the button; nothing may touch its
  // members after that call.
  pressed_ = over_ = false;
  if (wasPressed && over && pressedInteractable_ && interactable_ && isActiveAndEnabled()) click();
}

void Button::pointerCancel() { pressed_ = over_ = false; }

void Button::onDisable() { pressed_ = over_ = false; }

// ---------------------------------------------------------------------------------------------
// Slider

Slider::Slider(SliderDef def) : interactable(def.interactable) {
  min_ = std::isfinite(def.minValue) ? def.minValue : 0;
  max_ = std::isfinite(def.maxValue) ? def.maxValue : 1;
  // std::clamp needs its bounds in order, so the swap must come before the value is clamped. A
  // minimum of 5 with a NaN maximum becomes 5 and 1, then 1 and 5.
  if (max_ < min_) std::swap(min_, max_);
  value_ = std::isfinite(def.value) ? std::clamp(def.value, min_, max_) : min_;
  raycastTarget = true;
}

float Slider::normalizedValue() const {
  return max_ > min_ ? (value_ - min_) / (max_ - min_) : 0;
}

void Slider::setValue(float v) {
  // std::clamp lets NaN through, so it has to be stopped here; infinities simply land on an end of
  // the range.
  if (std::isnan(v)) return;
  v = std::clamp(v, min_, max_);
  if (v == value_) return;
  value_ = v;
  applyVisuals();
  auto handlers = onChanged_;
  for (auto& fn : handlers)
    if (fn) fn(value_);
}

void Slider::setFillRect(RectTransform* rt) {
  fill_ = rt;
  applyVisuals();
}

void Slider::setHandleRect(RectTransform* rt) {
  handle_ = rt;
  applyVisuals();
}

void Slider::applyVisuals() {
  float n = normalizedValue();
  if (RectTransform* f = fill_.get()) {
    f->anchorMin.x = 0;
    f->anchorMax.x = n;
  }
  if (RectTransform* h = handle_.get()) h->anchorMin.x = h->anchorMax.x = n;
}

void Slider::setFromPointer(Vec2 px) {
  Rect r = screenRect();
  if (r.w <= 0) return;
  // For a rect at x = 100 that is 200 wide, a pointer at 150 gives 0.25, which is 2 in a range of
  // 0 to 8. A drag past either end holds the end value.
  float n = std::clamp((px.x - r.x) / r.w, 0.0f, 1.0f);
  setValue(min_ + n * (max_ - min_));
}

void Slider::pointerDown(Vec2 px) {
  if (interactable) setFromPointer(px);
}

void Slider::pointerMove(Vec2 px) {
  if (interactable) setFromPointer(px);
}

// ---------------------------------------------------------------------------------------------
// ScrollView

ScrollView::ScrollView(ScrollViewDef d) : def(d) { raycastTarget = true; }

namespace {

// The viewport and the content in window pixels, and the viewport's pixels per design unit.
struct ScrollMetrics {
  Rect viewport, content;
  float unit = 0;
  bool ok = false;
};

// Reads the layout afresh on each call. ok stays false without content or with a vertical scale
// near zero, which keeps callers from dividing by unit.
ScrollMetrics measure(const ScrollView& sv) {
  ScrollMetrics m;
  RectTransform* c = sv.content();
  if (!c) return m;
  UiFrame vf = uiFrameOf(sv.entity());
  m.viewport = vf.screenRect();
  m.content = uiFrameOf(c->entity()).screenRect();
  m.unit = std::fabs(vf.scale.y);
  m.ok = m.unit > 1e-6f;
  return m;
}

}  // namespace

float ScrollView::scrollRange() const {
  ScrollMetrics m = measure(*this);
  if (!m.ok) return 0;
  return std::max(0.0f, (m.content.h - m.viewport.h) / m.unit);
}

float ScrollView::contentOffset() const {
  ScrollMetrics m = measure(*this);
  if (!m.ok) return 0;
  // Not clamped: a viewport top at 100, a content top at 40 and 2 pixels per unit give 30, but
  // content placed below the viewport's top gives a negative offset.
  return (m.viewport.y - m.content.y) / m.unit;
}

float ScrollView::verticalNormalizedPosition() const {
  float range = scrollRange();
  if (range <= 1e-4f) return 1;
  return std::clamp(1 - contentOffset() / range, 0.0f, 1.0f);
}

void ScrollView::setVerticalNormalizedPosition(float v) {
  if (std::isnan(v)) v = 1;
  v = std::clamp(v, 0.0f, 1.0f);
  setContentOffset((1 - v) * scrollRange());
}

void ScrollView::setContentOffset(float offset) {
  RectTransform* c = content_.get();
  ScrollMetrics m = measure(*this);
  if (!c || !m.ok) return;
  float range = std::max(0.0f, (m.content.h - m.viewport.h) / m.unit);
  if (std::isnan(offset)) offset = 0;
  offset = std::clamp(offset, 0.0f, range);
  // Continuing with those numbers, an offset of 150 wants the top at -200, so delta is -240 pixels
  // and the anchored position changes by -120. Working with a difference keeps the content's
  // anchors out of the sum.
  float wantedTop = m.viewport.y - offset * m.unit;
  float delta = wantedTop - m.content.y;
  // The content moves through its anchored position, in its parent's units.
  const Entity* parent = c->entity().parent();
  float parentUnit = parent ? uiFrameOf(*parent).scale.y : m.unit;
  if (std::fabs(parentUnit) < 1e-9f) return;
  c->anchoredPosition.y += delta / parentUnit;
}

void ScrollView::glide(float dt) {
  if (velocity_ == 0 || dt <= 0) return;
  float before = contentOffset();
  scrollBy(velocity_ * dt);
  float after = contentOffset();
  // Raising the rate to dt makes the slowdown independent of frame length: two steps of 0.05 s
  // leave the same speed as one of 0.1 s. At a rate of 0.135, a speed of 1000 falls to about 819
  // after 0.1 s.
  velocity_ *= std::pow(std::clamp(def.decelerationRate, 0.0f, 1.0f), dt);
  // Stop when slow, or at an end of the content.
  if (std::fabs(velocity_) < 1 || std::fabs(after - before) < 1e-4f) velocity_ = 0;
}

// ---------------------------------------------------------------------------------------------
// TextField: editing

namespace {

// UTF-8 bytes after the first of a character have the top bits 10.
bool isContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// Removes control characters and cuts to `maxChars` code points (0 = no limit).
std::string sanitize(std::string_view in, int maxChars) {
  std::string out;
  out.reserve(in.size());
  int chars = 0;
  for (std::size_t i = 0; i < in.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(in[i]);
    if (c < 0x20 || c == 0x7F) continue;
    if (!isContinuation(c)) {
      // Stops only at the start of a character, so a multi-byte one is never split: a limit of 2
      // turns "aéb" into "aé", which is three bytes.
      if (maxChars > 0 && chars >= maxChars) break;
      ++chars;
    }
    out.push_back(static_cast<char>(c));
  }
  return out;
}

}  // namespace

TextField::TextField(TextFieldDef def) : def_(std::move(def)) {
  text_ = sanitize(def_.text, def_.maxLength);
  raycastTarget = true;
}

void TextField::setText(std::string_view t) {
  std::string s = sanitize(t, def_.maxLength);
  if (s == text_) return;
  text_ = std::move(s);
  changed();
}

void TextField::insert(std::string_view typed) {
  if (typed.empty()) return;
  // The limit covers the joined text: with maxLength 5, "abcd" plus "xyz" becomes "abcdx". Once
  // the field is full, the result equals the old text and no handler runs.
  setText(text_ + std::string(typed));
}

void TextField::backspace() {
  if (text_.empty()) return;
  std::size_t n = text_.size();
  while (n > 0 && isContinuation(static_cast<unsigned char>(text_[n - 1]))) --n;
  // n - 1 is the index of the character's first byte. For "é", two bytes, the loop leaves n = 1
  // and the text becomes empty.
  text_.resize(n > 0 ? n - 1 : 0);
  changed();
}

void TextField::changed() {
  auto handlers = onChanged_;
  for (auto& fn : handlers)
    if (fn) fn(text_);
}

void TextField::submit() {
  auto handlers = onSubmit_;
  for (auto& fn : handlers)
    if (fn) fn(text_);
}

bool TextField::focused() const {
  // Focus is kept in Ui, not here, so two fields cannot both have it.
  Ui* u = engine().subsystem<Ui>();
  return u && u->focusedField() == this;
}

void TextField::focus() { ui().setFocus(this); }

void TextField::pointerUp(Vec2, bool over) {
  if (over) focus();
}

void TextField::onDisable() {
  Ui* u = engine().subsystem<Ui>();
  // The comparison keeps a field that is being disabled from taking the focus away from another
  // one.
  if (u && u->focusedField() == this) u->setFocus(nullptr);
}

}  // namespace brim
