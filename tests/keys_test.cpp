// The player state keys: the table covers every named key, computed keys are recognised exactly,
// and a fresh store reads every key as its table default.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/files.h"
#include "platform/prefs.h"
#include "state/keys.h"
#include "temp_folder.h"

using namespace brim;

namespace {

// Checks the key table from three sides: lookup by name, lookup of keys computed from a level
// number, and what an empty store returns for its entries. findStateKey joins them, turning a key
// string into its table entry or null. The names are listed by hand here, so the table is compared
// with something other than itself. The last test also needs a data folder of its own, because it
// reads through the shared prefs store.
const char* const kNamed[] = {keys::Coins,         keys::HintCount,    keys::CoinState,
                              keys::HighestUnlockLevel, keys::StarCountFB, keys::SFX,
                              keys::BGM,           keys::JsonVersionNo, keys::RewardsRequestSent,
                              keys::IsFBLoggedIn,  keys::FBPlayerID,   keys::RateUsOneTime,
                              keys::FirstOpen,     keys::LastOpenDate};

TEST(StateKeys, TableDescribesEveryKeyOnce) {
  EXPECT_STREQ(HCConstant::HintCount, "HintCount");
  EXPECT_STREQ(HCConstant::FirstOpen, "FirstOpen");
  EXPECT_STREQ(HCConstant::LastOpenDate, "lastOpenDate");
  EXPECT_STREQ(keys::IsFBLoggedIn, "isFBLoggedIn");
  for (const char* name : kNamed) {
    const StateKey* k = findStateKey(name);
    ASSERT_NE(k, nullptr) << name;
    EXPECT_STREQ(k->name, name);
  }
  // Compares each pair once and by text, so two entries with equal names fail even if they are
  // separate strings.
  for (std::size_t i = 0; i < kStateKeys.size(); ++i)
    for (std::size_t j = i + 1; j < kStateKeys.size(); ++j)
      EXPECT_STRNE(kStateKeys[i].name, kStateKeys[j].name);
  EXPECT_EQ(findStateKey(keys::StarCountFB)->kind, KeyKind::Text);
  EXPECT_EQ(findStateKey(keys::Coins)->kind, KeyKind::Integer);
  EXPECT_STREQ(findStateKey(keys::RewardsRequestSent)->absentReadsAs, "absent");
}

TEST(StateKeys, ComputedKeys) {
  EXPECT_EQ(levelUnlockKey(1), "1");
  EXPECT_EQ(levelUnlockKey(120), "120");
  EXPECT_EQ(levelStarKey(7), "Star7");
  for (const char* key : {"1", "9", "10", "250"}) {
    ASSERT_NE(findStateKey(key), nullptr) << key;
    EXPECT_STREQ(findStateKey(key)->name, "<level>");
  }
  ASSERT_NE(findStateKey("Star12"), nullptr);
  EXPECT_STREQ(findStateKey("Star12")->name, "Star<level>");
  // Near misses: zero, leading zeros, signs, trailing letters, wrong case. The patterns "<level>"
  // and "Star<level>" are names in the table but not keys, so a lookup by plain name comparison
  // would wrongly accept them.
  for (const char* key : {"0", "01", "-1", "+3", "1a", "", "Star", "Star0", "Star01", "star1",
                          "coins", "Coins2", "<level>", "Star<level>", "StarCount"})
    EXPECT_EQ(findStateKey(key), nullptr) << key;
}

TEST(StateKeys, FreshStoreReadsTableDefaults) {
  test::TempFolder dir("brim-keys");
  // The folder is set before the store is reopened, so that the store reads from the empty folder.
  files::setDataFolder(dir.path());
  reopenPrefs();
  auto check = [](const std::string& key, const StateKey& k) {
    EXPECT_FALSE(prefs().hasKey(key)) << key;
    if (k.kind == KeyKind::Integer) {
      EXPECT_EQ(prefs().getInt(key), 0) << key;
    } else {
      EXPECT_EQ(prefs().getString(key), "") << key;
    }
    // "absent" is a marker rather than a value, so it is not compared. Other entries must state
    // what the store itself returns for a missing key: "0" for an integer, empty text otherwise.
    if (std::strcmp(k.absentReadsAs, "absent") != 0) {
      EXPECT_STREQ(k.absentReadsAs, k.kind == KeyKind::Integer ? "0" : "") << key;
    }
  };
  for (const StateKey& k : kStateKeys) {
    // Pattern entries are not real keys. They are covered below by the keys of level 1.
    if (std::strchr(k.name, '<')) continue;
    check(k.name, k);
  }
  check(levelUnlockKey(1), *findStateKey("1"));
  check(levelStarKey(1), *findStateKey("Star1"));
  reopenPrefs();
  files::setDataFolder({});
}

}  // namespace
