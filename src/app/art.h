// The level scene's pictures, drawn by our own code: the placed objects in their looks, the water
// particle, the glass and its faces, the tap, the pencil, the steam vent, the wheel and the line
// rotators, the background and the HUD pieces.
//
// Every picture is painted once into RGBA pixels (anti-aliased through signed distances) and kept
// for the run, so instantiating a template a hundred times costs nothing. Pictures that the game
// tints (the water particle, the ink bar) are white; every other picture carries its own colours.
#pragma once

#include "platform/image.h"

namespace brim::art {

/// The outline of a placed object.
enum class Shape { Triangle, Square, Circle };
/// How a placed object behaves, which its look shows: fixed, falling at the first release, hot,
/// or moving on its own.
enum class Look { Fixed, Falling, Hot, Moving };
/// The glass's faces.
enum class Face { Calm, Surprised, Happy, Sad };

/// Pixels per world unit at which world pictures are painted (the view shows 96 at 540x960).
inline constexpr int kPixelsPerUnit = 128;

/// A placed object's picture: a 1 x 1 world-unit shape (triangle apex at the top centre).
Texture object(Shape shape, Look look);
/// The water particle: a soft white disc (the sprite's colour makes it blue, vapour grey).
Texture particle();
/// The glass seen from the front, 1.24 x 1.6 world units, its inner floor 0.14 above the bottom.
Texture glass();
/// The glass's lid, drawn like the glass: 1.24 x 0.2 world units, the hinge end at the left, its
/// underside 0.04 above the bottom of the picture.
Texture lid();
/// A face for the glass: eyes and a mouth on a transparent ground; 0.6 x 0.3 world units.
Texture face(Face f);
/// The tap: a chrome spout pointing down with a red handle; its mouth near the bottom centre.
Texture tap();
/// The pencil, its tip at the bottom left corner.
Texture pencil();
/// The hot vent: a dark grate with a red glow; 1 x 0.5 world units.
Texture vent();
/// A paddle-wheel blade: a long rounded bar; 1 x 0.14 world units.
Texture blade();
/// A line rotator's bar: a striped rounded bar; 1 x 0.12 world units.
Texture bar();
/// The pin at a hinge: a metal disc with a dark centre.
Texture pin();
/// The back of the view in the look of a block of ten levels (levels 1-10 are block 1): its sky
/// gradient with a sun, clouds and two ridges; 5.8 x 10.2 world units. One picture per look.
Texture background(int block = 1);
/// A pointing hand for the tutorial.
Texture hand();
/// A soft white puff (steam of the vent).
Texture puff();
/// A star of the HUD and the level-complete panel.
Texture star(bool filled);
/// A coin.
Texture coin();
/// A rounded card of this pixel size (white with a soft blue border).
Texture panel(int widthPx, int heightPx);
/// A rounded button face of this pixel size in a colour.
Texture button(Color fill, int widthPx, int heightPx);
/// A white rounded bar of this pixel size (the ink slider; its colour comes from the tint).
Texture pill(int widthPx, int heightPx);

}  // namespace brim::art
