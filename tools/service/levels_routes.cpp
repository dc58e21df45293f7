// The level database routes: its version, the database itself, and the reward availability check.
//
// The database is read from its file at every request, so replacing the file publishes a new
// database at once; unless --levels-version fixes it, the version text is a hash of the file's
// contents, so a changed file is a new version and the game downloads it at its next start.
#include <httplib.h>

#include <cstdio>

#include "service.h"

namespace brim::service {

namespace {

std::filesystem::path databaseFile(const Options& options) {
  if (!options.levelsFile.empty()) return options.levelsFile;
  std::filesystem::path inData = options.dataDir / "AllLevel_Databse.json";
  std::error_code ec;
  if (std::filesystem::is_regular_file(inData, ec)) return inData;
#ifdef BRIMLET_ASSET_DIR
  return std::filesystem::path(BRIMLET_ASSET_DIR) / "Resources" / "AllLevel_Databse.json";
#else
  return inData;
#endif
}

// The database text, or nothing when the file is missing, not a regular file or too large.
std::optional<std::string> readDatabase(const Options& options) {
  return readFileUpTo(databaseFile(options), kMaxDatabaseFile);
}

// FNV-1a, 64 bits, as 16 hex digits: enough to tell two database files apart.
std::string contentVersion(const std::string& text) {
  std::uint64_t h = 14695981039346656037ull;
  for (unsigned char c : text) {
    h ^= c;
    h *= 1099511628211ull;
  }
  char out[17];
  std::snprintf(out, sizeof out, "%016llx", static_cast<unsigned long long>(h));
  return out;
}

}  // namespace

void addLevelRoutes(httplib::Server& server, Service& service) {
  const std::string prefix(kGamePrefix);
  server.Get(prefix + "/brimlet_version.php", [&service](const httplib::Request&, httplib::Response& res) {
    if (!service.options.levelsVersion.empty()) {
      res.set_content(service.options.levelsVersion, "text/plain; charset=utf-8");
      return;
    }
    auto text = readDatabase(service.options);
    if (!text) return reject(res, 500, "No level database to serve");
    res.set_content(contentVersion(*text), "text/plain; charset=utf-8");
  });
  server.Get(prefix + "/js/AllLevel_Databse.json", [&service](const httplib::Request&, httplib::Response& res) {
    auto text = readDatabase(service.options);
    if (!text) return reject(res, 500, "No level database to serve");
    res.set_content(std::move(*text), "application/json");
  });
  server.Get(prefix + "/brimlet.php", [&service](const httplib::Request&, httplib::Response& res) {
    res.set_content(service.options.rewardAvailable ? "1" : "0", "text/plain; charset=utf-8");
  });
}

}  // namespace brim::service
