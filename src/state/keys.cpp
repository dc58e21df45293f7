#include "state/keys.h"

namespace brim {

std::string levelUnlockKey(int level) { return std::to_string(level); }

std::string levelStarKey(int level) { return "Star" + std::to_string(level); }

namespace {

// A level number as the computed keys write it: decimal digits, no sign, no leading zero.
bool isLevelNumber(std::string_view s) {
  if (s.empty() || s.size() > 10 || s[0] == '0') return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

}  // namespace

const StateKey* findStateKey(std::string_view key) {
  for (const StateKey& k : kStateKeys)
    if (key == k.name && key.find('<') == std::string_view::npos) return &k;
  std::string_view pattern;
  if (isLevelNumber(key)) pattern = "<level>";
  else if (key.substr(0, 4) == "Star" && isLevelNumber(key.substr(4))) pattern = "Star<level>";
  else return nullptr;
  for (const StateKey& k : kStateKeys)
    if (pattern == k.name) return &k;
  return nullptr;
}

}  // namespace brim
