#include "state/star_record.h"

#include "platform/prefs.h"
#include "state/keys.h"

namespace brim {

void storeStarKeys(const std::string& starCount) {
  Prefs& store = prefs();
  for (std::size_t i = 0; i < starCount.size(); ++i) {
    const char c = starCount[i];
    if (c < '0' || c > '9') continue;
    const std::string key = levelStarKey(static_cast<int>(i) + 1);
    // An absent key reads 0, so a level without stars needs no write.
    if (store.getInt(key) != c - '0') store.setInt(key, c - '0');
  }
}

}  // namespace brim
