// "PlayerProgress.php": the progress exchange. The game posts the player's progress (player_id,
// level, hint, coin, stars) and adopts the record that comes back.
//
// Merge rule: the higher level and, digit by digit, the better star count are kept, so a device
// with less progress (a reinstall) never erases what another device won; hints and coins are taken
// as posted, since spending them is real. The reply is the record kept, with the status
// "Updated Successfully" when the post changed it (or created it) and "Fetched Successfully" when
// the record already held everything posted.
#include <httplib.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>

#include "service.h"

namespace brim::service {

namespace {

/// Longest player id and star string accepted.
constexpr std::size_t kMaxPlayerId = 64;
constexpr std::size_t kMaxStars = 10000;
constexpr long long kMaxLevel = 100000;
constexpr long long kMaxCount = std::numeric_limits<std::int32_t>::max();

struct Progress {
  std::string playerId;
  long long level = 0;
  long long hint = 0;
  long long coin = 0;
  std::string stars;
};

bool validPlayerId(const std::string& id) {
  if (id.empty() || id.size() > kMaxPlayerId) return false;
  return std::all_of(id.begin(), id.end(), [](unsigned char c) {
    return std::isalnum(c) || c == '_' || c == '-' || c == '.';
  });
}

bool validStars(const std::string& stars) {
  if (stars.size() > kMaxStars) return false;
  return std::all_of(stars.begin(), stars.end(), [](char c) { return c >= '0' && c <= '3'; });
}

// The posted record, or nothing with the name of the first field that is missing or out of range.
std::optional<Progress> readPost(const std::map<std::string, std::string>& form, std::string* badField) {
  auto field = [&](const char* name) -> const std::string* {
    auto it = form.find(name);
    return it == form.end() ? nullptr : &it->second;
  };
  auto fail = [&](const char* name) -> std::optional<Progress> {
    *badField = name;
    return std::nullopt;
  };
  Progress p;
  const std::string* id = field("player_id");
  if (!id || !validPlayerId(*id)) return fail("player_id");
  p.playerId = *id;
  struct Number {
    const char* name;
    long long* out;
    long long max;
  };
  for (Number n : {Number{"level", &p.level, kMaxLevel}, Number{"hint", &p.hint, kMaxCount},
                   Number{"coin", &p.coin, kMaxCount}}) {
    const std::string* text = field(n.name);
    auto value = text ? parseInteger(*text, 0, n.max) : std::nullopt;
    if (!value) return fail(n.name);
    *n.out = *value;
  }
  const std::string* stars = field("stars");
  if (!stars || !validStars(*stars)) return fail("stars");
  p.stars = *stars;
  return p;
}

std::string betterStars(const std::string& kept, const std::string& posted) {
  std::string out = kept.size() >= posted.size() ? kept : posted;
  for (std::size_t i = 0; i < std::min(kept.size(), posted.size()); ++i) out[i] = std::max(kept[i], posted[i]);
  return out;
}

}  // namespace

void addProgressRoutes(httplib::Server& server, Service& service) {
  service.store.ensureSchema(
      "CREATE TABLE IF NOT EXISTS player_progress ("
      " player_id TEXT PRIMARY KEY, level INTEGER NOT NULL, hint INTEGER NOT NULL,"
      " coin INTEGER NOT NULL, stars TEXT NOT NULL, updated_at TEXT NOT NULL);");

  server.Post(std::string(kGamePrefix) + "/PlayerProgress.php", [&service](const httplib::Request& req,
                                                                          httplib::Response& res) {
    if (!isFormRequest(req)) return reject(res, 415, "Expected a URL-encoded form");
    auto form = parseForm(req.body);
    if (!form) return reject(res, 400, "Malformed form");
    std::string badField;
    auto posted = readPost(*form, &badField);
    if (!posted) return reject(res, 400, "Missing or invalid field: " + badField);

    Progress kept = *posted;
    bool changed = false;
    bool stored = service.store.transaction([&] {
      std::vector<Row> rows;
      if (!service.store.run("SELECT level, hint, coin, stars FROM player_progress WHERE player_id = ?1",
                             {posted->playerId}, &rows))
        return false;
      if (!rows.empty()) {
        const Row& r = rows.front();
        kept.level = std::max<long long>(asInt(r[0]), posted->level);
        kept.stars = betterStars(asText(r[3]), posted->stars);
        changed = kept.level != asInt(r[0]) || kept.hint != asInt(r[1]) || kept.coin != asInt(r[2]) ||
                  kept.stars != asText(r[3]);
      } else {
        changed = true;
      }
      if (!changed) return true;
      return service.store.run(
          "INSERT INTO player_progress (player_id, level, hint, coin, stars, updated_at)"
          " VALUES (?1, ?2, ?3, ?4, ?5, datetime('now'))"
          " ON CONFLICT(player_id) DO UPDATE SET level = ?2, hint = ?3, coin = ?4, stars = ?5,"
          " updated_at = datetime('now')",
          {kept.playerId, static_cast<std::int64_t>(kept.level), static_cast<std::int64_t>(kept.hint),
           static_cast<std::int64_t>(kept.coin), kept.stars});
    });
    if (!stored) return reject(res, 500, "The progress could not be stored");

    nlohmann::ordered_json reply = {
        {"player_id", kept.playerId}, {"level", kept.level}, {"hint", kept.hint},
        {"coin", kept.coin},          {"stars", kept.stars},
        {"status", changed ? "Updated Successfully" : "Fetched Successfully"}};
    res.set_content(reply.dump(), "application/json");
  });
}

}  // namespace brim::service
