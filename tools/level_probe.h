// Questions the level tools ask of a level: which strokes a player could draw there, the hint
// moved and turned the way a player's hand would move it, and what lies under the HUD controls.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/geom.h"
#include "tools/play_level.h"

namespace brim {

/// The hint line drawn another way: moved, turned about its centre, or on another seed.
struct HintVariant {
  std::string name;        ///< "left", "up-right", "turn-3", "seed4" ...
  std::vector<Vec2> line;  ///< world points
  std::uint64_t seed = 1;  ///< the game's random seed
};

/// A direction the hint is moved in.
struct HintShift {
  const char* name;  ///< "left", "up" ...
  Vec2 dir;          ///< unit steps in x and y (diagonals are not normalised)
};

/// The eight directions.
extern const std::vector<HintShift> kAllHintShifts;

/// `hint` turned by `degrees` about the mean of its points.
std::vector<Vec2> turnLine(const std::vector<Vec2>& hint, float degrees);

/// The variants: `hint` moved by `distance` in each of `shifts`, turned by each of `turns`
/// (degrees), and played on each of `seeds`; moved and turned ones play on `seed`.
std::vector<HintVariant> hintVariants(const std::vector<Vec2>& hint, const std::vector<HintShift>& shifts,
                                      float distance, const std::vector<float>& turns,
                                      const std::vector<std::uint64_t>& seeds, std::uint64_t seed);

/// A started game of a level (the obstacles frozen, the hints hidden), asked where strokes can go.
class LevelProbe {
 public:
  /// Loads the level and runs its first frame; check ok() afterwards.
  LevelProbe(const std::string& databaseText, int level);
  /// Whether the level could be loaded.
  bool ok() const { return session_.ok(); }
  /// The session (for more questions).
  LevelSession& session() { return session_; }
  /// Whether a point lies outside every solid collider.
  bool pointFree(Vec2 p);
  /// Whether a polyline's points and segments touch no solid collider.
  bool lineFree(const std::vector<Vec2>& line);
  /// What lies under each active HUD button: one text per overlap ("the glass under HintButton");
  /// empty when the play area is clear of the controls.
  std::vector<std::string> hudOverlaps();

 private:
  LevelSession session_;
};

}  // namespace brim
