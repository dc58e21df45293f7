// The per-level star keys ("Star1", "Star2", ...) kept in step with the star string (one digit per
// level, the value of "StarCountFB"), so that whatever reads a level's best stars by its own key
// (the level-complete score, the reward gate after the last level) sees what the string records.
#pragma once

#include <string>

namespace brim {

/// For every level that `starCount` records, stores its digit under "Star" + N. Only keys whose
/// value changes are written (each write is a committed transaction); a character that is not a
/// digit leaves its level's key as it is.
void storeStarKeys(const std::string& starCount);

}  // namespace brim
