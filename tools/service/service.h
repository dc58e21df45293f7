// brimlet-service: the reference game service that the game talks to (level database version and
// download, the reward availability check, the progress exchange and the payout address upload).
// It ships beside the game for local play and for the end-to-end tests; it is not part of the game.
//
// A cpp-httplib server on the loopback interface, with the records in one SQLite file in its data
// folder. Each feature registers its routes from a file of its own (levels_routes.cpp,
// progress_routes.cpp, user_routes.cpp, ...); main.cpp lists the route groups. Adding a feature:
// one add...Routes declaration here, one line in kRouteGroups in main.cpp, one file.
//
// Every handler validates its input before it touches the store, talks to SQLite through bound
// parameters only, and answers a bad request with 400 and a short plain-text reason. Request
// bodies are capped (kMaxRequestBody) by the server itself.
#pragma once

#include <cstddef>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "service_store.h"

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace brim::service {

/// The largest request body the service reads (a progress record is well under 1 KiB).
inline constexpr std::size_t kMaxRequestBody = 64 * 1024;
/// The largest level database file the service serves.
inline constexpr std::uintmax_t kMaxDatabaseFile = 64ull << 20;
/// The path prefix of every game route.
inline constexpr std::string_view kGamePrefix = "/gameservices/brimlet";

/// What the command line sets.
struct Options {
  /// TCP port on 127.0.0.1; 0 picks a free one (printed at start).
  int port = 8723;
  /// Folder of the SQLite file (and, by default, of the served level database).
  std::filesystem::path dataDir = "brimlet-service-data";
  /// The level database served; empty: dataDir/"AllLevel_Databse.json" when present, else the
  /// game's built-in database.
  std::filesystem::path levelsFile;
  /// The version text of the database; empty: derived from the file's contents, so a new file
  /// is a new version.
  std::string levelsVersion;
  /// Whether the reward availability check answers "1".
  bool rewardAvailable = false;
  /// Whether each request is logged to standard error.
  bool quiet = false;
  /// Folder of the promotion list (promotions.json) and its pictures; empty: the game's
  /// assets/promotion/.
  std::filesystem::path promotionDir;
};

/// What every route group gets: the options and the store.
struct Service {
  /// The command-line options.
  Options options;
  /// The records (thread-safe).
  Store& store;
};

/// Level database version, level database download, reward availability check.
void addLevelRoutes(httplib::Server& server, Service& service);
/// "PlayerProgress.php": the progress exchange.
void addProgressRoutes(httplib::Server& server, Service& service);
/// "User.php": the payout address upload.
void addUserRoutes(httplib::Server& server, Service& service);
/// "/promotion/list.json" and the pictures it names (promotion_routes.cpp).
void addPromotionRoutes(httplib::Server& server, Service& service);
/// The folder the promotion routes serve.
std::filesystem::path promotionFolder(const Options& options);

/// The fields of a URL-encoded form body, decoded; nothing when the body is not a well-formed
/// form (bad percent escape, a field given twice, an empty name).
std::optional<std::map<std::string, std::string>> parseForm(std::string_view body);
/// Whether the request carries a URL-encoded form body.
bool isFormRequest(const httplib::Request& request);
/// Whether an address is one the payout upload accepts (plain e-mail form, at most 254 bytes).
bool isPayoutAddress(std::string_view address);
/// The whole contents of a regular file of at most `maxBytes`; nothing when it is missing, not a
/// regular file, larger, or unreadable.
std::optional<std::string> readFileUpTo(const std::filesystem::path& file, std::uintmax_t maxBytes);
/// Answers with `status` and a one-line plain-text reason.
void reject(httplib::Response& response, int status, const std::string& reason);
/// A decimal integer in [lo, hi] with nothing else around it (no sign for lo >= 0, no spaces).
std::optional<long long> parseInteger(std::string_view text, long long lo, long long hi);

}  // namespace brim::service
