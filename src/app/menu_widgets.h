// Small builders for the menus' UI: rects, labels, pictures and buttons in the game's look, so
// the scene wiring reads like a list of what is on screen. Design units of a 1080 x 1920 canvas,
// y downward (platform/ui_layout.h).
#pragma once

#include <functional>
#include <string>

#include "platform/ui.h"

namespace brim::widgets {

/// The menus' text colours.
inline constexpr Color kWhite{1, 1, 1, 1};  ///< captions on coloured faces, titles
inline constexpr Color kNavy{0.10f, 0.22f, 0.45f, 1};  ///< text on the light cards
inline constexpr Color kDeepBlue{0.08f, 0.30f, 0.62f, 1};  ///< title outlines, the spinner's tint

/// A rect of `size` centred at `centre`: x from the canvas's middle, y from its top.
RectTransformDef top(Vec2 centre, Vec2 size);
/// A rect of `size` centred at `centre`: x from the parent's middle, y from its middle.
RectTransformDef middle(Vec2 centre, Vec2 size);
/// A rect of `size` centred at `centre`: x from the parent's middle, y upward from its bottom.
RectTransformDef bottom(Vec2 centre, Vec2 size);

/// A root entity with a canvas of the given draw order.
Entity* canvas(Engine& e, const char* name, int sortingOrder);
/// A child with a rect.
Entity* rect(Engine& e, const char* name, Entity* parent, RectTransformDef def);
/// A child picture (a built-in picture by name; "" for a plain rect in `tint`).
Image* picture(Engine& e, const char* name, Entity* parent, RectTransformDef def, const char* pictureName,
               Color tint = {1, 1, 1, 1}, bool blocksPointer = false);
/// A child label.
Label* label(Engine& e, const char* name, Entity* parent, RectTransformDef def, LabelDef style);
/// A bold white caption with a soft shadow, the buttons' text style.
LabelDef caption(std::string text, float fontSize);
/// A button: the face picture, an optional white icon (left of the caption when both are given)
/// and an optional caption; `onClick` runs on a click.
Button* button(Engine& e, const char* name, Entity* parent, RectTransformDef def, const char* facePicture,
               const char* iconPicture, const std::string& text, float fontSize, std::function<void()> onClick);
/// A full-screen background picture.
Image* background(Engine& e, Entity* canvas, const char* pictureName);

}  // namespace brim::widgets
