// UI controls: images, text labels, buttons, sliders, text entry fields, scroll views and picture
// areas. Each is a component on an entity with a RectTransform below a Canvas (ui_layout.h); the Ui
// subsystem (ui.h) draws them and hands them the pointer.
//
// Text is rendered with SDL_ttf from Debian's DejaVu Sans (regular and bold) into one texture per
// label, re-rendered only when the text, the pixel size, the colour or the style change. Font sizes
// are design units (they grow with the canvas scale and the entities' scale).
// Notes: a button tints its target image (normal / pressed / disabled) by multiplying the image's
// own colour, so code that sets the image's colour keeps its colour. Handlers run on the main thread,
// in step 1 of the frame (see ui.h).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/render.h"
#include "platform/ui_layout.h"

namespace brim {

/// Settings of an image.
struct ImageDef {
  Texture texture{};          ///< the picture; none draws a plain rect in `color`
  Color color{1, 1, 1, 1};    ///< tint (multiplied with the picture)
  bool preserveAspect = false;///< fit the picture inside the rect, centred, keeping its proportions
  bool raycastTarget = false; ///< block presses (a full-screen panel keeps touches from the game)
};

/// A picture (or plain coloured rect) filling its rect.
class Image final : public UiElement {
 public:
  /// An image with these settings.
  explicit Image(ImageDef def = {});
  /// The picture.
  const Texture& texture() const { return texture_; }
  /// Replaces the picture (an empty texture draws a plain rect).
  void setTexture(Texture t) { texture_ = std::move(t); }
  /// The image's own colour.
  Color color() const { return color_; }
  /// Sets the image's own colour.
  void setColor(Color c) { color_ = c; }
  /// Whether the picture keeps its proportions.
  bool preserveAspect = false;
  /// The multiplier a button applies for its state (white when no button drives it).
  Color stateTint{1, 1, 1, 1};
  /// Draws the picture (or the plain colour) over its rect, tinted by its state.
  void draw(Renderer& r, const UiFrame& f) override;

 private:
  Texture texture_;
  Color color_;
};

/// Settings of a picture area.
struct PictureAreaDef {
  Texture texture{};           ///< the texture shown; none shows nothing
  Rect uvRect{0, 0, 1, 1};     ///< the part of the texture shown, fractions from its top-left
  Color color{1, 1, 1, 1};     ///< tint
  bool raycastTarget = false;  ///< block presses
};

/// A raw texture display (a promotion picture, a GIF frame), stretched over its rect.
class PictureArea final : public UiElement {
 public:
  /// A picture area with these settings.
  explicit PictureArea(PictureAreaDef def = {});
  /// The texture shown.
  const Texture& texture() const { return texture_; }
  /// Shows a texture; an empty one clears the area.
  void setTexture(Texture t) { texture_ = std::move(t); }
  /// Clears the area (no texture).
  void clear() { texture_ = Texture{}; }
  Rect uvRect;   ///< part of the texture shown, fractions from its top-left
  Color color;   ///< tint
  /// Draws the shown part of the texture over its rect.
  void draw(Renderer& r, const UiFrame& f) override;

 private:
  Texture texture_;
};

/// Horizontal text alignment.
enum class HAlign { Left, Center, Right };
/// Vertical text alignment.
enum class VAlign { Top, Middle, Bottom };

/// Settings of a text label.
struct LabelDef {
  std::string text{};                     ///< UTF-8; "\n" breaks lines
  float fontSize = 40;                    ///< design units (line height of the font)
  Color color{0.2f, 0.2f, 0.2f, 1};       ///< text colour
  bool bold = false;                      ///< DejaVu Sans Bold instead of regular
  HAlign hAlign = HAlign::Center;         ///< placement in the rect across
  VAlign vAlign = VAlign::Middle;         ///< placement in the rect down
  bool wrap = true;                       ///< break lines at the rect's width
  float outlineWidth = 0;                 ///< design units; 0 = no outline
  Color outlineColor{0, 0, 0, 1};         ///< outline colour
  Vec2 shadowOffset{0, 0};                ///< design units; (0, 0) = no shadow
  Color shadowColor{0, 0, 0, 0.5f};       ///< shadow colour
};

/// A rendered line or block of text and what it was rendered from (shared by labels and fields).
class TextCache {
 public:
  /// Makes the texture match the style at `pixelScale` pixels per design unit; re-renders only when
  /// something changed. `wrapPx` 0 breaks at newlines only. Returns the texture (empty for no text).
  const Texture& update(const LabelDef& style, float pixelScale, int wrapPx);
  /// The texture of the last update.
  const Texture& texture() const { return texture_; }
  /// How many times the text was rendered (for tests and statistics).
  int renderCount() const { return renders_; }

 private:
  struct Key {
    std::string text;
    int px = 0, outlinePx = 0, wrapPx = 0;
    int shadowX = 0, shadowY = 0;
    Color color, outlineColor, shadowColor;
    bool bold = false;
    HAlign hAlign = HAlign::Center;
    bool operator==(const Key&) const = default;
  };
  Key key_;
  bool valid_ = false;
  Texture texture_;
  int renders_ = 0;
};

/// A text label.
class Label final : public UiElement {
 public:
  /// A label with these settings.
  explicit Label(LabelDef def = {}) : def(std::move(def)) {}
  LabelDef def;  ///< text and style; changes show at the next draw
  /// The text.
  const std::string& text() const { return def.text; }
  /// Sets the text.
  void setText(std::string t) { def.text = std::move(t); }
  /// The text colour.
  Color color() const { return def.color; }
  /// Sets the text colour.
  void setColor(Color c) { def.color = c; }
  /// The texture of the last draw (empty before the first draw or for no text).
  const Texture& renderedTexture() const { return cache_.texture(); }
  /// How many times the text has been rendered.
  int renderCount() const { return cache_.renderCount(); }
  /// Draws the text (rendered again only when it or its size changed).
  void draw(Renderer& r, const UiFrame& f) override;

 private:
  TextCache cache_;
};

/// Tints of a button's target image per state.
struct ButtonColors {
  Color normal{1, 1, 1, 1};             ///< idle
  Color pressed{0.78f, 0.78f, 0.78f, 1};///< held down with the pointer over it
  Color disabled{0.78f, 0.78f, 0.78f, 0.5f};///< not interactable
};

/// Settings of a button.
struct ButtonDef {
  bool interactable = true;  ///< false: shown disabled, presses do nothing (but still go to the UI)
  ButtonColors colors{};     ///< state tints of the target image
};

/// A button: a click (press and release on it while interactable) runs its handlers in order.
class Button final : public UiElement {
 public:
  /// A button with these settings.
  explicit Button(ButtonDef def = {});
  /// Whether presses click.
  bool interactable() const { return interactable_; }
  /// Makes the button clickable or not.
  void setInteractable(bool on) { interactable_ = on; }
  /// Adds a click handler (run after the earlier ones).
  void addListener(std::function<void()> fn) { onClick_.push_back(std::move(fn)); }
  /// Removes every click handler.
  void removeAllListeners() { onClick_.clear(); }
  /// Number of click handlers.
  std::size_t listenerCount() const { return onClick_.size(); }
  /// Runs the click handlers now (as a click does).
  void click();
  /// The image tinted by state (default: the Image on the same entity).
  void setTargetImage(Image* img) { target_ = img; }
  /// Whether the pointer holds the button down right now.
  bool pressed() const { return pressed_ && over_; }
  /// Gives the target image the tint of the current state (the UI does this before drawing).
  void applyTint();
  ButtonColors colors;  ///< state tints
  /// Forgets a press under way, so a later release does not click.
  void onDisable() override;

 protected:
  bool handlesPointer() const override { return true; }
  void pointerDown(Vec2 px) override;
  void pointerMove(Vec2 px) override;
  void pointerUp(Vec2 px, bool over) override;
  void pointerCancel() override;

 private:
  Image* targetImage() const;
  bool interactable_;
  bool pressed_ = false;
  bool over_ = false;
  bool pressedInteractable_ = false;
  Ref<Image> target_;
  std::vector<std::function<void()>> onClick_;
};

/// Settings of a slider.
struct SliderDef {
  float minValue = 0;         ///< value at the left end
  float maxValue = 1;         ///< value at the right end
  float value = 1;            ///< starting value (kept within min..max)
  bool interactable = false;  ///< true: the pointer drags the value
};

/// A horizontal bar with a value: a fill rect spans from the left to the value, a handle sits on it.
class Slider final : public UiElement {
 public:
  /// A slider with these settings (bounds put in order, the value clamped into them).
  explicit Slider(SliderDef def = {});
  /// The value, within min..max.
  float value() const { return value_; }
  /// Sets the value (clamped to min..max; NaN is ignored); handlers run when it changed.
  void setValue(float v);
  /// The value as 0..1 between min and max.
  float normalizedValue() const;
  /// Lower end.
  float minValue() const { return min_; }
  /// Upper end.
  float maxValue() const { return max_; }
  /// Whether the pointer can drag the value.
  bool interactable = false;
  /// The rect stretched from the left to the value (its anchors are driven by the slider).
  void setFillRect(RectTransform* rt);
  /// The rect placed at the value (its horizontal anchors are driven by the slider).
  void setHandleRect(RectTransform* rt);
  /// Adds a handler called with the new value after each change.
  void addListener(std::function<void(float)> fn) { onChanged_.push_back(std::move(fn)); }

 protected:
  bool handlesPointer() const override { return interactable; }
  void pointerDown(Vec2 px) override;
  void pointerMove(Vec2 px) override;

 private:
  void applyVisuals();
  void setFromPointer(Vec2 px);
  float min_, max_, value_;
  Ref<RectTransform> fill_, handle_;
  std::vector<std::function<void(float)>> onChanged_;
};

/// Settings of a text entry field.
struct TextFieldDef {
  std::string text{};                        ///< starting text
  std::string placeholder = "Enter text..."; ///< shown while the text is empty
  int maxLength = 0;                         ///< in characters (code points); 0 = no limit
  float fontSize = 40;                       ///< design units
  Color textColor{0.1f, 0.1f, 0.1f, 1};      ///< text colour
  Color placeholderColor{0.5f, 0.5f, 0.5f, 1};///< placeholder colour
  float padding = 16;                        ///< inner left and right margin, design units
};

/// A one-line text entry field: a click focuses it; typed text, Backspace and Ctrl+V edit it;
/// Return submits; a press anywhere else or Escape ends the editing.
class TextField final : public UiElement {
 public:
  /// A text field with these settings.
  explicit TextField(TextFieldDef def = {});
  /// The text.
  const std::string& text() const { return text_; }
  /// Replaces the text (cut to maxLength, control characters removed); onChanged runs if it changed.
  void setText(std::string_view t);
  /// The placeholder.
  const std::string& placeholder() const { return def_.placeholder; }
  /// Whether the field has the keyboard.
  bool focused() const;
  /// Gives the field the keyboard.
  void focus();
  /// Adds a handler called with the text after every change.
  void addChangedListener(std::function<void(const std::string&)> fn) { onChanged_.push_back(std::move(fn)); }
  /// Adds a handler called with the text when Return is pressed.
  void addSubmitListener(std::function<void(const std::string&)> fn) { onSubmit_.push_back(std::move(fn)); }
  /// Inserts text at the end as typing does (limits apply).
  void insert(std::string_view typed);
  /// Removes the last character.
  void backspace();
  /// Runs the submit handlers.
  void submit();
  /// Draws the text (or the placeholder) and, while editing, the caret.
  void draw(Renderer& r, const UiFrame& f) override;
  /// Gives up the keyboard focus.
  void onDisable() override;

 protected:
  bool handlesPointer() const override { return true; }
  void pointerUp(Vec2 px, bool over) override;

 private:
  void changed();
  TextFieldDef def_;
  std::string text_;
  TextCache cache_;
  std::vector<std::function<void(const std::string&)>> onChanged_, onSubmit_;
};

/// Settings of a scroll view.
struct ScrollViewDef {
  bool inertia = true;            ///< keep gliding after a drag, slowing down
  float decelerationRate = 0.135f;///< share of the speed left after one second of gliding
  float wheelStep = 120;          ///< design units per mouse-wheel notch
};

/// A vertical scroll view: its own rect is the viewport (children are clipped to it), the content
/// rect moves up and down inside it. Normalised position 1 shows the top of the content, 0 the
/// bottom.
class ScrollView final : public UiElement {
 public:
  /// A scroll view with these settings.
  explicit ScrollView(ScrollViewDef def = {});
  ScrollViewDef def;  ///< behaviour settings
  /// The content rect (a child of the viewport entity).
  RectTransform* content() const { return content_.get(); }
  /// Sets the content rect.
  void setContent(RectTransform* rt) { content_ = rt; }
  /// How far the content can move: content height minus viewport height (0 when it fits).
  float scrollRange() const;
  /// How far the content's top lies above the viewport's top, in the viewport's design units.
  float contentOffset() const;
  /// Normalised vertical position (1 = top, 0 = bottom; 1 when the content fits).
  float verticalNormalizedPosition() const;
  /// Scrolls to a normalised position, clamped to 0..1 (NaN shows the top).
  void setVerticalNormalizedPosition(float v);
  /// Sets the content offset in design units, clamped to 0..scrollRange.
  void setContentOffset(float offset);
  /// Moves the content up by `dy` design units (negative: down), clamped.
  void scrollBy(float dy) { setContentOffset(contentOffset() + dy); }
  /// Current gliding speed in design units per second (positive: content moving up).
  float velocity() const { return velocity_; }

 private:
  friend class Ui;
  float contentTopWithoutOffset() const;
  void glide(float dt);
  Ref<RectTransform> content_;
  float velocity_ = 0;
};

}  // namespace brim
