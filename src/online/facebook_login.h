// Social login and progress sync.
//
// `FacebookLogin` is the one persistent login object (`Instance`; the first wins, a later copy
// destroys its own entity). It initialises the social network (platform/social.h) when it starts:
// the network's own screens set the time scale to 0 while they cover the game. A player who has
// logged in on this device before ("isFBLoggedIn" = 1) gets a progress exchange at start and at
// every load of "LevelMenu"; a login runs one right after it succeeds; a won level runs one while
// the login is live (through play_hooks, connected by the app).
//
// One exchange (`PlayerData`) posts the player's progress ("HighestUnlockLevel", "HintCount",
// "Coins" and the in-memory star string) to "PlayerProgress.php" under the live user id, else
// under the stored "FBPlayerID", and adopts the record that comes back when its status is exactly
// "Updated Successfully" or "Fetched Successfully". Which side's progress wins is the service's
// decision: the device takes the reply as it is; a level list on screen redraws its tiles from it. A failed request, an unusable reply or another
// status leaves the store and the star string as they were, with one log line (kGetDataLog and
// the fixed texts below); nothing of a reply's text goes to the log. With no game service address
// (offline play) no request is made.
#pragma once

#include <optional>
#include <string>

#include "platform/scene.h"
#include "platform/task.h"

namespace brim {

namespace social {
struct LoginResult;
}

/// Path of the progress exchange on the game service.
inline constexpr const char* kPlayerProgressPath = "/gameservices/brimlet/PlayerProgress.php";
/// Name of the scene object whose first child is the busy indicator of an exchange.
inline constexpr const char* kFacebookLoaderName = "FacebookLoader";
/// Log line (prefix, followed by the HTTP client's error text) when the exchange request failed.
inline constexpr const char* kGetDataLog = "GetData: ";
/// Log line when the reply is not a usable progress record (not JSON, not an object, or a success
/// status without its "level", "hint", "coin" and "stars").
inline constexpr const char* kGetDataUnusableLog = "GetData: the reply is not a progress record; nothing stored";
/// Log line when the reply's status is not one of the two success statuses.
inline constexpr const char* kGetDataRefusedLog = "GetData: the service did not confirm the progress; nothing stored";

/// The progress record exchanged with the game service: what is posted, and the reply's shape.
struct FacebookPlayerData {
  std::string player_id;  ///< the social network's user id
  int level = 0;          ///< "HighestUnlockLevel"
  int hint = 0;           ///< hints owned
  int coin = 0;           ///< coins owned
  std::string stars;      ///< the star string, one digit per level
  std::string status;     ///< filled only in replies

  FacebookPlayerData() = default;
  /// A record to send; `status` stays empty.
  FacebookPlayerData(std::string playerId, int level, int hint, int coin, std::string stars);

  /// Lists the fields for the JSON reader and writer.
  template <class V>
  void fields(V& v) {
    v("player_id", player_id);
    v("level", level);
    v("hint", hint);
    v("coin", coin);
    v("stars", stars);
    v("status", status);
  }
};

/// Reads a progress exchange reply: the record when the body is a JSON object whose members have
/// their types; nothing otherwise. `complete` (when given) tells whether "level", "hint", "coin"
/// and "stars" were all present.
std::optional<FacebookPlayerData> readPlayerDataReply(const std::string& body, bool* complete = nullptr);

/// The persistent social login object.
class FacebookLogin : public Component {
 public:
  /// The live instance, or nullptr.
  static FacebookLogin* Instance;

  /// The scene object "FacebookLoader" (its first child is the busy indicator), or empty.
  Ref<Entity> facebookLoader;
  /// The last record built for sending; empty until the first exchange builds one.
  std::optional<FacebookPlayerData> facebookPlayerData;

  /// Creation step: the first instance wins and survives scene changes.
  void awake() override;
  /// Start step: initialises the network, then the exchange of a player who logged in before.
  void start() override;
  /// Clears `Instance` when it is this one.
  void onDestroy() override;

  /// Starts a login asking for "public_profile" and "email", completed by AuthCallback.
  void LoginFb();
  /// Completion of a login: on a live login, records the first account and runs an exchange.
  void AuthCallback(const social::LoginResult& result);
  /// Ends the live login; the stored flag and id stay.
  void LogoutFb();
  /// The network's live-login state (not the stored flag).
  bool IsFbLoggedIn() const;
  /// Starts one progress exchange.
  void SendDatatoServer();
  /// One progress exchange (a task; start it on the instance).
  Task PlayerData();

 private:
  // Start and "LevelMenu" loads: the busy indicator (or the lookup of the loader), then an exchange.
  void exchangeForReturningPlayer();
  void showIndicator(bool on);
};

/// The login button's handler.
class FacebookButtonController : public Component {
 public:
  /// Calls LoginFb on FacebookLogin::Instance (nothing when there is none).
  void OnClickFBLogin();
};

}  // namespace brim
