// Internal to the SDL backend: the renderer's state, shared by the frame code (render_sdl.cpp) and
// the world pass (render_world.cpp).
#pragma once

#include <SDL.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/backend/sdl_backend.h"
#include "platform/render.h"

namespace brim {

struct Renderer::Impl {
  Renderer* self = nullptr;
  int w = 540;
  int h = 960;
  std::shared_ptr<Window::Impl> window;  // null: offscreen
  SDL_Surface* surface = nullptr;        // offscreen frame
  SDL_Renderer* r = nullptr;
  SDL_Texture* target = nullptr;         // window mode: the frame, copied to the window at the end
  bool failed = false;                   // the backend could not be made (logged once)

  struct CachedTexture {
    SDL_Texture* tex = nullptr;
    std::uint64_t lastUsed = 0;
  };
  std::unordered_map<std::uint64_t, CachedTexture> textures;
  std::uint64_t frameNo = 0;  // frames rendered (for the texture cache)

  std::vector<RenderComponent*> comps;  // registered, in no particular order
  std::vector<Camera*> cameras;         // in creation order
  std::uint64_t nextSeq = 1;

  struct Layer {
    int id = 0;
    int order = 0;
    std::function<void(Renderer&)> draw;
    bool removed = false;
  };
  std::vector<std::shared_ptr<Layer>> layers;
  int nextLayerId = 1;

  std::vector<SDL_Rect> clips;
  bool clipEmpty = false;
  bool inFrame = false;
  bool warnedOutside = false;
  bool hasFrame = false;

  bool prepared = false;
  std::uint64_t preparedFrame = 0;

  struct Visibility {
    Ref<Entity> ref;
    std::uint64_t seq = 0;  // lowest creation index among its renderers: a stable report order
    bool seen = false;      // visible after the last check
    bool now = false;       // visible in the check under way
    bool touched = false;   // has a renderer this check
  };
  std::unordered_map<Entity*, Visibility> vis;

  // The still back (see render.h): one sprite's part of it, as drawn.
  struct StillPiece {
    const RenderComponent* comp = nullptr;  // null: the clear colour, in v[0]'s colour
    std::uint64_t seq = 0;                  // the component's creation number
    std::uint64_t texture = 0;              // the picture's id (0: a plain quad)
    sdl::Vertex v[4]{};
    bool operator==(const StillPiece& o) const;
  };
  bool composeStill = true;
  SDL_Texture* stillTex = nullptr;      // the composed picture, the frame's size
  std::vector<StillPiece> stillKey;     // what stillTex holds (empty: nothing)
  std::vector<StillPiece> lastLeading;  // the leading sprites of the last frame

  RenderStats stats;
  sdl::Mesh mesh;
  SDL_Texture* meshTex = nullptr;

  ~Impl();
  /// Creates the SDL renderer (and surface or target) if needed; false when it cannot.
  bool ensure();
  /// Destroys the SDL renderer, its textures and the surface (pixels of textures stay on the CPU).
  void release();
  /// The SDL texture for a picture, uploaded on first use.
  SDL_Texture* upload(const Texture& t);
  /// Draws the collected triangles.
  void flush();
  /// Switches the triangle batch to another texture (flushing the old one).
  void useTexture(SDL_Texture* t) {
    if (t != meshTex) {
      flush();
      meshTex = t;
    }
  }
  /// Runs every component's per-frame preparation once per engine frame.
  void prepareOnce();
  /// Draws the world through the main camera.
  void drawWorld();
  /// Draws the pieces of the still back (clear colour first) into the current target.
  void drawStill(const std::vector<StillPiece>& pieces, const std::vector<RenderComponent*>& comps);
  /// Forgets the composed still back.
  void dropStill();
  /// Draws the screen layers.
  void drawLayers();
  /// Draws one whole frame into the surface or target.
  void renderFrame(bool present);
  /// Whether screen drawing may happen now (logs once when not).
  bool canDraw();
};

}  // namespace brim
