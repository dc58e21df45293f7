// Internal to the SDL backend: state shared by the window, the renderer and the image code.
// Only backend .cpp files include this (it carries SDL types; the public headers do not).
#pragma once

#include <SDL.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/geom.h"
#include "platform/window.h"

namespace brim {

/// The SDL side of a window; shared by the renderer so the window outlives the SDL renderer.
struct Window::Impl {
  SDL_Window* window = nullptr;  // null when headless
  bool videoInit = false;        // SDL_INIT_VIDEO was initialised by us
  bool eventsInit = false;       // only SDL_INIT_EVENTS (no video driver at all)
  std::string driver;
  int logicalW = 540;
  int logicalH = 960;
  SDL_FingerID primaryFinger = 0;
  bool fingerDown = false;
  ~Impl();
  /// Window coordinates (points) to logical pixels, undoing the letterboxed scaling.
  Vec2 toLogical(float wx, float wy) const;
  /// The letterboxed destination of the logical frame in drawable pixels.
  SDL_Rect frameRect(int outW, int outH) const;
};

namespace sdl {

/// Loads and starts SDL_image once (PNG and JPEG); false (logged) when it cannot be loaded.
bool initImage();

/// A vertex of the triangle batches; the same layout as SDL_Vertex.
struct Vertex {
  float x, y;
  std::uint8_t r, g, b, a;
  float u, v;
};

/// Converts a colour to 8-bit components (clamped).
inline void toBytes(Color c, std::uint8_t& r, std::uint8_t& g, std::uint8_t& b, std::uint8_t& a) {
  auto q = [](float f) {
    f = f < 0 ? 0 : (f > 1 ? 1 : f);
    return static_cast<std::uint8_t>(f * 255.f + 0.5f);
  };
  r = q(c.r);
  g = q(c.g);
  b = q(c.b);
  a = q(c.a);
}

}  // namespace sdl
}  // namespace brim

namespace brim::sdl {

/// Triangles with one texture (or none), collected before one SDL_RenderGeometry call.
struct Mesh {
  std::vector<Vertex> verts;
  std::vector<int> indices;

  void clear() {
    verts.clear();
    indices.clear();
  }
  /// Adds a vertex and returns its index.
  int vertex(Vec2 p, Color c, Vec2 uv = {}) {
    Vertex v{p.x, p.y, 0, 0, 0, 0, uv.x, uv.y};
    toBytes(c, v.r, v.g, v.b, v.a);
    verts.push_back(v);
    return static_cast<int>(verts.size()) - 1;
  }
  /// Adds a triangle of existing vertices.
  void tri(int a, int b, int c) {
    indices.push_back(a);
    indices.push_back(b);
    indices.push_back(c);
  }
  /// Adds a quad of existing vertices (a b c d around the edge).
  void quad(int a, int b, int c, int d) {
    tri(a, b, c);
    tri(a, c, d);
  }
  /// Number of triangles.
  int triangles() const { return static_cast<int>(indices.size() / 3); }
};

/// A thick polyline in pixel coordinates: per-point widths and colours, round caps and round
/// joins (outer side) with `capSteps` fan steps per half turn when `capSteps` > 0.
void strokePolyline(Mesh& m, const std::vector<Vec2>& pts, const std::vector<float>& widths,
                    const std::vector<Color>& colors, int capSteps);
/// A filled disc (or a pie from angle a0 to a1, radians) as a triangle fan.
void fillFan(Mesh& m, Vec2 centre, float radius, float a0, float a1, int steps, Color c);

}  // namespace brim::sdl
