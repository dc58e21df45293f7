#include "tools/level_probe.h"

#include <algorithm>
#include <cmath>

#include "platform/engine.h"
#include "platform/physics.h"
#include "platform/render.h"
#include "platform/renderers.h"
#include "platform/ui.h"

namespace brim {

const std::vector<HintShift> kAllHintShifts = {
    {"left", {-1, 0}},     {"right", {1, 0}},     {"up", {0, 1}},          {"down", {0, -1}},
    {"up-left", {-1, 1}}, {"up-right", {1, 1}}, {"down-left", {-1, -1}}, {"down-right", {1, -1}}};

std::vector<Vec2> turnLine(const std::vector<Vec2>& hint, float degrees) {
  if (hint.empty()) return hint;
  Vec2 c{0, 0};
  for (Vec2 p : hint) c = c + p;
  c = c * (1.0f / static_cast<float>(hint.size()));
  const float r = degrees * 3.14159265f / 180, cs = std::cos(r), sn = std::sin(r);
  std::vector<Vec2> out;
  for (Vec2 p : hint) {
    const Vec2 d = p - c;
    out.push_back({c.x + d.x * cs - d.y * sn, c.y + d.x * sn + d.y * cs});
  }
  return out;
}

std::vector<HintVariant> hintVariants(const std::vector<Vec2>& hint, const std::vector<HintShift>& shifts,
                                      float distance, const std::vector<float>& turns,
                                      const std::vector<std::uint64_t>& seeds, std::uint64_t seed) {
  std::vector<HintVariant> out;
  if (hint.empty()) return out;
  for (const HintShift& s : shifts) {
    std::vector<Vec2> line;
    for (Vec2 p : hint) line.push_back(p + s.dir * distance);
    out.push_back({s.name, line, seed});
  }
  for (float t : turns) {
    const int whole = static_cast<int>(std::lround(std::fabs(t)));
    out.push_back({std::string(t < 0 ? "turn-" : "turn+") + std::to_string(whole), turnLine(hint, t), seed});
  }
  for (std::uint64_t s : seeds) out.push_back({"seed" + std::to_string(s), hint, s});
  return out;
}

LevelProbe::LevelProbe(const std::string& databaseText, int level)
    : session_({.level = level, .database = databaseText}) {
  if (session_.ok()) session_.runner().frame();  // the level has started: obstacles frozen, hints hidden
}

bool LevelProbe::pointFree(Vec2 p) {
  Physics& physics = physicsOf(session_.engine());
  physics.flush();
  return !physics.overlapPoint(p, QueryFilter{.includeSensors = false});
}

bool LevelProbe::lineFree(const std::vector<Vec2>& line) {
  Physics& physics = physicsOf(session_.engine());
  physics.flush();
  const QueryFilter solid{.includeSensors = false};
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (physics.overlapPoint(line[i], solid)) return false;
    if (i == 0) continue;
    const Vec2 a = line[i - 1], b = line[i];
    const float d = distance(a, b);
    if (d > 0 && (physics.raycast(a, b - a, d, solid) || physics.raycast(b, a - b, d, solid))) return false;
  }
  return true;
}

namespace {

// The world box of everything drawn for `e` and its children; false when nothing is drawn.
bool pictureBounds(const Entity& e, Bounds& out) {
  bool any = false;
  for (RenderComponent* r : e.getAllInChildren<RenderComponent>()) {
    Bounds b;
    if (!r->isActiveAndEnabled() || !r->worldBounds(b)) continue;
    if (any) {
      out.add(b.min);
      out.add(b.max);
    } else {
      out = b;
    }
    any = true;
  }
  return any;
}

// The world box under a screen rectangle.
Bounds worldBox(const Camera& cam, const Rect& r) {
  const Vec3 a = cam.screenToWorld({r.x, r.y}), c = cam.screenToWorld({r.x + r.w, r.y + r.h});
  return {{std::min(a.x, c.x), std::min(a.y, c.y)}, {std::max(a.x, c.x), std::max(a.y, c.y)}};
}

}  // namespace

std::vector<std::string> LevelProbe::hudOverlaps() {
  std::vector<std::string> out;
  Camera* cam = Camera::main();
  if (!ok() || !cam) return out;
  Engine& engine = session_.engine();
  Physics& physics = physicsOf(engine);
  physics.flush();
  // Points that stand for the level's parts: the taps and the glass by their place, everything
  // solid by the colliders under a grid of points over each control.
  std::vector<std::pair<std::string, Vec2>> marks;
  // The tap must be seen: the middle of its picture inside the view (a tap on a side wall may
  // reach out of it), and the picture clear of the coin panel, which stands over the top right of
  // the play area.
  const Bounds view = cam->viewBounds();
  Entity* coins = engine.find("CoinPanel");
  RectTransform* coinRect = coins ? coins->get<RectTransform>() : nullptr;
  for (Entity* tap : engine.findAllWithTag("Interactive")) {
    marks.push_back({"the tap", tap->position().xy()});
    Bounds picture;
    if (!pictureBounds(*tap, picture)) continue;
    const Vec2 middle = (picture.min + picture.max) * 0.5f;
    if (middle.x < view.min.x || middle.x > view.max.x || middle.y > view.max.y)
      out.push_back("the tap outside the view");
    if (coinRect && picture.intersects(worldBox(*cam, coinRect->screenRect())))
      out.push_back("the tap under " + coins->name());
  }
  if (Entity* glass = engine.findWithTag("GlassParent")) marks.push_back({"the glass", glass->position().xy()});
  for (Button* b : engine.findComponents<Button>()) {
    const Rect r = b->screenRect();
    if (r.w <= 0 || r.h <= 0) continue;
    const std::string control = b->entity().name();
    const Bounds box = worldBox(*cam, r);
    const float x0 = box.min.x, x1 = box.max.x, y0 = box.min.y, y1 = box.max.y;
    bool solid = false;
    for (const auto& [what, at] : marks)
      if (at.x >= x0 && at.x <= x1 && at.y >= y0 && at.y <= y1) out.push_back(what + " under " + control);
    constexpr int kGrid = 8;
    for (int i = 0; i <= kGrid && !solid; ++i)
      for (int j = 0; j <= kGrid && !solid; ++j) {
        const Vec2 p{x0 + (x1 - x0) * i / kGrid, y0 + (y1 - y0) * j / kGrid};
        if (Collider* hit = physics.overlapPoint(p, QueryFilter{.includeSensors = false})) {
          solid = true;
          // The tap's collider stands for the tap.
          const std::string what = hit->entity().name() == "ExternalCollider" ? "the tap" : hit->entity().name();
          const std::string text = what + " under " + control;
          if (std::find(out.begin(), out.end(), text) == out.end()) out.push_back(text);
        }
      }
  }
  return out;
}

}  // namespace brim
