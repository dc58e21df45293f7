// Rendering: cameras, sprites, polylines, trails and particle effects in the world, then screen
// layers (the UI) on top; screen capture; the visibility report (an entity that left every camera).
//
// Backed by SDL2's renderer: accelerated in a window, the software renderer on an offscreen surface
// headless, so the same drawing code runs in tests and can be captured. Shapes are triangulated here
// and drawn with SDL_RenderGeometry; thick lines get round caps and joins as triangle fans.
//
// Notes:
// - World units: x to the right, y upward. Screen pixels: origin top left, y down, 540x960 portrait.
// - The world is drawn through `Camera::main()`: every enabled renderer component on an active entity,
//   in increasing `sortingOrder`, ties in creation order. Then the screen layers, in increasing order.
// - Visibility (after rendering, every frame, also headless and with rendering disabled): an entity is
//   visible while the world bounds of one of its enabled renderers meet the view of an enabled camera.
//   When an entity that was seen becomes visible to no camera, every component of it gets
//   `onLeftView()`, once; it reports again only after it has been seen again. An entity that was never
//   seen (created off screen) reports nothing. Disabling or removing its renderers makes an entity
//   unseen (it reports, if it was seen); an inactive or destroyed entity reports nothing and counts
//   as never seen.
// - Trails and particle effects advance once per frame in the render step (or, with rendering
//   disabled, just before the visibility check), on game time.
// - Cameras are orthographic and axis-aligned (their rotation is ignored).
// - The still back: the sprites at the start of the draw order that look exactly as they did in the
//   frame before (same picture, corners, colour and order; the camera unchanged) are drawn once into
//   a picture of their own, and later frames copy that picture in place of clearing and drawing
//   them. As soon as one of them changes (it moves, turns, is tinted, hidden or gets something drawn
//   before it), the frame draws it directly again and the picture is made anew once the back is
//   still again. The frame looks the same either way, pixel for pixel.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "platform/engine.h"
#include "platform/geom.h"
#include "platform/image.h"
#include "platform/renderers.h"

namespace brim {

class Renderer;
class Window;

// ---------------------------------------------------------------------------------------------
// Cameras

/// Camera settings.
struct CameraDef {
  float orthographicSize = 5;              ///< half of the view's height in world units
  Color background = {0.93f, 0.95f, 0.97f, 1};  ///< clear colour of the frame
};

/// An orthographic camera at its entity's position, looking at the plane z = 0.
class Camera : public Component, public CameraDef {
 public:
  /// A camera with default settings.
  Camera() = default;
  /// A camera with these settings.
  explicit Camera(const CameraDef& def) : CameraDef(def) {}
  /// The first enabled camera on an active entity tagged "MainCamera", else the first enabled camera.
  static Camera* main();
  /// Every enabled camera on an active entity, in creation order.
  static std::vector<Camera*> all();
  /// Width over height of the view (the screen's: 9:16 by default).
  float aspect() const;
  /// The world area the camera shows.
  Bounds viewBounds() const;
  /// A screen point (pixels, y down) as a world point on the plane z = 0.
  Vec3 screenToWorld(Vec2 px) const;
  /// A world point as a screen point (pixels, y down); depth is ignored.
  Vec2 worldToScreen(Vec3 world) const;
  /// World units per screen pixel.
  float unitsPerPixel() const;

  /// Registers the camera with the renderer.
  void awake() override;
  /// Unregisters the camera.
  void onDestroy() override;

 private:
  friend class Renderer;
  Renderer* owner_ = nullptr;
};

// ---------------------------------------------------------------------------------------------
// The renderer

/// Counts of the last rendered frame.
struct RenderStats {
  int drawables = 0;   ///< renderer components drawn (also those copied from the still back)
  int triangles = 0;   ///< triangles submitted (the still back's not counted when copied)
  int frames = 0;      ///< frames rendered so far
  int composed = 0;    ///< sprites of the frame copied from the still back
  int compositions = 0;  ///< times the still back was drawn anew so far
};

/// The rendering subsystem: draws the world and the screen layers, reports visibility.
class Renderer : public Subsystem {
 public:
  /// A renderer of the given size; it draws offscreen until `useWindow` gives it a window.
  explicit Renderer(int width = 540, int height = 960);
  ~Renderer() override;
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  /// Draws into this window from now on (falls back to offscreen if it cannot).
  void useWindow(Window& window);
  /// Whether frames go to the offscreen surface (no window).
  bool headless() const;

  /// The window (or offscreen) size in pixels; 540x960 by default.
  Vec2 screenSize() const;
  /// Screen-space drawing for overlays (UI). Valid only inside a screen layer callback.
  void fillScreenRect(Rect px, Color c);
  /// Draws a texture stretched over `dstPx`, tinted, turned by `angleDeg` clockwise about its centre.
  void drawScreenTexture(const Texture& t, Rect dstPx, Color tint = {}, float angleDeg = 0);
  /// Draws the part `srcPx` of a texture stretched over `dstPx`.
  void drawScreenTextureRegion(const Texture& t, Rect srcPx, Rect dstPx, Color tint = {});
  /// Fills triangles given as consecutive triples of screen points.
  void fillScreenTriangles(const std::vector<Vec2>& pts, Color c);
  /// Draws a straight line of `widthPx` between two screen points (round ends when `round`).
  void drawScreenLine(Vec2 a, Vec2 b, float widthPx, Color c, bool round = false);
  /// Restricts drawing to a rectangle; nested clips intersect.
  void pushScreenClip(Rect px);
  /// Removes the innermost clip.
  void popScreenClip();
  /// Registers a screen layer drawn after the world, in increasing `order`; returns an id for removeScreenLayer.
  int addScreenLayer(int order, std::function<void(Renderer&)> draw);
  /// Removes a screen layer (unknown ids are ignored).
  void removeScreenLayer(int id);

  /// The last rendered frame's pixels (an empty texture before the first frame).
  Texture capture();
  /// Writes the last rendered frame as a PNG file; false (and a log line) on failure.
  bool saveScreenshot(const std::filesystem::path& png);
  /// Renders a frame immediately (also when rendering is disabled or headless).
  void renderNow();
  /// Counts of the last frame.
  RenderStats stats() const;
  /// Whether the still back is composed once and copied (on by default); off draws everything
  /// every frame (to compare the two).
  void setComposeStill(bool on);

  /// Renderer components currently registered (any state), in creation order.
  std::size_t componentCount() const;

  /// Draws and presents the frame (frame step 5).
  void render(Engine& engine) override;
  /// Sends onLeftView to the entities whose pictures have just left every camera's view.
  void afterRender(Engine& engine) override;
  /// Frees the uploaded textures and the drawing state.
  void shutdown(Engine& engine) override;

  struct Impl;

 private:
  friend class Camera;
  friend class RenderComponent;
  void registerComponent(RenderComponent* c);
  void unregisterComponent(RenderComponent* c);
  void registerCamera(Camera* c);
  void unregisterCamera(Camera* c);
  std::unique_ptr<Impl> impl_;
};

/// The current engine's renderer (nullptr-safe: tests without a renderer get one created headless on first use).
Renderer& renderer();

}  // namespace brim
