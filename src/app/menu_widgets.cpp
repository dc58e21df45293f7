/*
 * Each widget here starts as an entity with a RectTransform made by `rect`; `picture` and `label`
 * put one component on it, and `button` and `background` are composed from those. The layout
 * helpers `top`, `middle` and `bottom` just compute a rect definition and create nothing. Builders
 * return the new entity or component so that the caller can adjust it afterwards.
 */
#include "app/menu_widgets.h"

#include "progress/pictures.h"

namespace brim::widgets {

RectTransformDef top(Vec2 centre, Vec2 size) {
  return RectTransformDef{.anchorMin = {0.5f, 0}, .anchorMax = {0.5f, 0}, .pivot = {0.5f, 0.5f},
                          .anchoredPosition = centre, .sizeDelta = size};
}

RectTransformDef middle(Vec2 centre, Vec2 size) { return anchoredRect({0.5f, 0.5f}, centre, size); }

RectTransformDef bottom(Vec2 centre, Vec2 size) {
  // Layout y runs downward, so the upward distance is negated: y = 130 in a parent 480 high puts
  // the centre 350 below its top.
  return RectTransformDef{.anchorMin = {0.5f, 1}, .anchorMax = {0.5f, 1}, .pivot = {0.5f, 0.5f},
                          .anchoredPosition = {centre.x, -centre.y}, .sizeDelta = size};
}

Entity* canvas(Engine& e, const char* name, int sortingOrder) {
  Entity* c = e.create(name);
  c->add<Canvas>(CanvasDef{.referenceResolution = {1080, 1920}, .sortingOrder = sortingOrder});
  return c;
}

Entity* rect(Engine& e, const char* name, Entity* parent, RectTransformDef def) {
  Entity* x = e.create(name, parent);
  x->add<RectTransform>(def);
  return x;
}

Image* picture(Engine& e, const char* name, Entity* parent, RectTransformDef def, const char* pictureName,
               Color tint, bool blocksPointer) {
  Entity* x = rect(e, name, parent, def);
  // A null or empty name skips the load. Aspect is preserved whenever the texture is valid, so a
  // caller that wants a picture stretched over its rect must switch that off afterwards.
  Texture t = pictureName && *pictureName ? pictures::load(pictureName) : Texture{};
  return x->add<Image>(ImageDef{.texture = t, .color = tint, .preserveAspect = t.valid(), .raycastTarget = blocksPointer});
}

Label* label(Engine& e, const char* name, Entity* parent, RectTransformDef def, LabelDef style) {
  return rect(e, name, parent, def)->add<Label>(std::move(style));
}

LabelDef caption(std::string text, float fontSize) {
  return LabelDef{.text = std::move(text), .fontSize = fontSize, .color = kWhite, .bold = true,
                  .shadowOffset = {0, fontSize * 0.07f}, .shadowColor = {0.02f, 0.1f, 0.3f, 0.35f}};
}

Button* button(Engine& e, const char* name, Entity* parent, RectTransformDef def, const char* facePicture,
               const char* iconPicture, const std::string& text, float fontSize, std::function<void()> onClick) {
  Entity* b = rect(e, name, parent, def);
  b->add<Image>(ImageDef{.texture = pictures::load(facePicture), .raycastTarget = true});
  Button* button = b->add<Button>();
  // Passing nullptr adds no listener, which suits callers whose handler needs a component that can
  // only be added once the button exists.
  if (onClick) button->addListener(std::move(onClick));
  bool hasIcon = iconPicture && *iconPicture;
  // The face's lower edge is its shadow: content sits slightly above the middle.
  float h = def.sizeDelta.y;
  if (hasIcon && text.empty()) {
    picture(e, "Icon", b, fillParent(h * 0.2f, h * 0.16f, h * 0.2f, h * 0.24f), iconPicture);
  } else if (hasIcon) {
    // Offsets scale with the button's height, not its width: at height 210 the icon is 105 square,
    // centred about 130 from the left edge, and the caption's area begins at 178.5.
    picture(e, "Icon", b, RectTransformDef{.anchorMin = {0, 0.5f}, .anchorMax = {0, 0.5f}, .pivot = {0.5f, 0.5f},
                                           .anchoredPosition = {h * 0.62f, -h * 0.04f}, .sizeDelta = {h * 0.5f, h * 0.5f}},
            iconPicture);
    label(e, "Text", b, fillParent(h * 0.85f, 0, h * 0.2f, h * 0.08f), caption(text, fontSize));
  } else if (!text.empty()) {
    // An empty caption creates no "Text" child, so looking that child up by name works only on
    // buttons built with a caption.
    label(e, "Text", b, fillParent(10, 0, 10, h * 0.08f), caption(text, fontSize));
  }
  return button;
}

Image* background(Engine& e, Entity* canvas, const char* pictureName) {
  Image* img = picture(e, "Background", canvas, fillParent(), pictureName);
  img->preserveAspect = false;
  return img;
}

}  // namespace brim::widgets
