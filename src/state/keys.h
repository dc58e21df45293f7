// Every key of the player state store in one place: its name, kind, what an absent key reads as
// and what it means.
//
// The store (platform/prefs.h) maps a text key to an integer or a text. Game code names keys
// through the constants below, never through raw literals; the two computed families (the
// per-level unlock key "1", "2", ... and the per-level star key "Star1", "Star2", ...) come from
// levelUnlockKey() and levelStarKey(). A key is always read with the kind it is written with.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace brim {

/// The kind of value a key holds.
enum class KeyKind { Integer, Text };

/// One entry of the key table.
struct StateKey {
  const char* name;           ///< the key as stored; a pattern ("<level>") for computed keys
  KeyKind kind;               ///< integer or text
  const char* absentReadsAs;  ///< "0", "" or "absent" (only presence matters)
  const char* meaning;        ///< what the value means
};

namespace keys {
/// Coins owned (integer).
inline constexpr const char* Coins = "Coins";
/// Hints owned (integer).
inline constexpr const char* HintCount = "HintCount";
/// 1 once the starting grant has been made (integer).
inline constexpr const char* CoinState = "CoinState";
/// Number of the level most recently won (integer).
inline constexpr const char* HighestUnlockLevel = "HighestUnlockLevel";
/// The star string: one digit '0'..'3' per level, index = level - 1 (text).
inline constexpr const char* StarCountFB = "StarCountFB";
/// Sound effects: 0 = on, anything else = off (integer).
inline constexpr const char* SFX = "SFX";
/// Background music: 0 = on, anything else = off (integer).
inline constexpr const char* BGM = "BGM";
/// Version text of the last level database downloaded (text).
inline constexpr const char* JsonVersionNo = "JsonVersionNo";
/// Present once the payout request was accepted; only presence matters (integer).
inline constexpr const char* RewardsRequestSent = "RewardsRequestSent";
/// 1 = the player has logged in with the social network on this device (integer).
inline constexpr const char* IsFBLoggedIn = "isFBLoggedIn";
/// The social network user id stored at the first login (text).
inline constexpr const char* FBPlayerID = "FBPlayerID";
/// Number of rate prompts opened by the level-start milestone rule (integer).
inline constexpr const char* RateUsOneTime = "RateUsOneTime";
/// 1 = the day's free prize-wheel spin is still available (integer).
inline constexpr const char* FirstOpen = "FirstOpen";
/// Calendar date of the last day the game was opened, as the daily check writes it (text).
inline constexpr const char* LastOpenDate = "lastOpenDate";
}  // namespace keys

/// The key table: the sixteen entries are every key the game reads or writes.
inline constexpr std::array<StateKey, 16> kStateKeys{{
    {keys::Coins, KeyKind::Integer, "0", "coins owned"},
    {keys::HintCount, KeyKind::Integer, "0", "hints owned"},
    {keys::CoinState, KeyKind::Integer, "0", "1 once the starting grant of 50 coins has been made"},
    {keys::HighestUnlockLevel, KeyKind::Integer, "0",
     "number of the level most recently won (every win overwrites it)"},
    {keys::StarCountFB, KeyKind::Text, "", "the star string: one digit per level, index = level - 1"},
    {"<level>", KeyKind::Integer, "0",
     "per-level unlock key (\"1\", \"2\", ...): 1 = unlocked explicitly, other values = not set"},
    {"Star<level>", KeyKind::Integer, "0", "per-level star key (\"Star1\", ...): 3 = three stars"},
    {keys::SFX, KeyKind::Integer, "0", "sound effects: 0 = on, any other value = off"},
    {keys::BGM, KeyKind::Integer, "0", "background music: 0 = on, any other value = off"},
    {keys::JsonVersionNo, KeyKind::Text, "", "version text of the last level database downloaded"},
    {keys::RewardsRequestSent, KeyKind::Integer, "absent",
     "present once the payout request was accepted (written as 1); only presence counts"},
    {keys::IsFBLoggedIn, KeyKind::Integer, "0",
     "1 = the player has logged in with the social network on this device; never reset"},
    {keys::FBPlayerID, KeyKind::Text, "", "the social network user id stored at the first login"},
    {keys::RateUsOneTime, KeyKind::Integer, "0", "rate prompts opened by the level-start milestone rule"},
    {keys::FirstOpen, KeyKind::Integer, "0", "1 = the day's free prize-wheel spin is still available"},
    {keys::LastOpenDate, KeyKind::Text, "", "calendar date of the last day the game was opened"},
}};

/// Names held as constants of the hint and daily-check code.
struct HCConstant {
  /// "HintCount".
  static constexpr const char* HintCount = keys::HintCount;
  /// "FirstOpen".
  static constexpr const char* FirstOpen = keys::FirstOpen;
  /// "lastOpenDate".
  static constexpr const char* LastOpenDate = keys::LastOpenDate;
};

/// The per-level unlock key: the level number in decimal ("1", "2", ...).
std::string levelUnlockKey(int level);
/// The per-level star key: "Star" followed by the level number ("Star1", ...).
std::string levelStarKey(int level);
/// The table entry that describes `key` (computed keys match their pattern), or nullptr for a
/// key the game never uses.
const StateKey* findStateKey(std::string_view key);

}  // namespace brim
