#include "online/facebook_login.h"

#include "level_data/data_handler.h"
#include "platform/engine.h"
#include "platform/http.h"
#include "platform/json.h"
#include "platform/log.h"
#include "platform/prefs.h"
#include "platform/settings.h"
#include "platform/social.h"
#include "platform/time.h"
#include "progress/level_select.h"
#include "progress/scenes.h"
#include "state/keys.h"
#include "state/star_record.h"

namespace brim {

FacebookLogin* FacebookLogin::Instance = nullptr;

FacebookPlayerData::FacebookPlayerData(std::string playerId, int level, int hint, int coin, std::string stars)
    : player_id(std::move(playerId)), level(level), hint(hint), coin(coin), stars(std::move(stars)) {}

std::optional<FacebookPlayerData> readPlayerDataReply(const std::string& body, bool* complete) {
  auto doc = JsonDocument::parse(body);
  if (!doc || !doc->root().isObject()) return std::nullopt;
  if (complete) {
    *complete = true;
    for (const char* name : {"level", "hint", "coin", "stars"}) *complete = *complete && doc->root().member(name).valid();
  }
  return fromJson<FacebookPlayerData>(body);
}

void FacebookLogin::awake() {
  if (Instance && Instance != this && Instance->alive()) {
    engine().destroy(&entity());
    return;
  }
  Instance = this;
  engine().keepAcrossScenes(&entity());
}

void FacebookLogin::onDestroy() {
  if (Instance == this) Instance = nullptr;
}

void FacebookLogin::start() {
  social::network().init([] { social::network().activateApp(); },
                         // The network's screens cover the game: play stops until they are gone.
                         [](bool gameShown) { setTimeScale(gameShown ? 1.0f : 0.0f); });
  engine().onSceneLoaded(this, [this](const SceneInfo& scene, LoadMode) {
    if (scene.name == scenes::kLevelMenu && prefs().getInt(keys::IsFBLoggedIn) == 1) exchangeForReturningPlayer();
  });
  if (prefs().getInt(keys::IsFBLoggedIn) == 1) exchangeForReturningPlayer();
}

void FacebookLogin::exchangeForReturningPlayer() {
  if (facebookLoader) {
    showIndicator(true);
  } else {
    facebookLoader = engine().findIncludingInactive(kFacebookLoaderName);
  }
  startTask(PlayerData());
}

void FacebookLogin::showIndicator(bool on) {
  Entity* loader = facebookLoader.get();
  if (!loader) return;
  if (Entity* indicator = loader->child(0)) indicator->setActive(on);
}

void FacebookLogin::LoginFb() {
  Ref<FacebookLogin> self(this);
  social::network().logInWithReadPermissions({"public_profile", "email"},
                                             [self](const social::LoginResult& result) {
                                               if (FacebookLogin* login = self.get()) login->AuthCallback(result);
                                             });
  if (!facebookLoader) facebookLoader = engine().findIncludingInactive(kFacebookLoaderName);
}

void FacebookLogin::AuthCallback(const social::LoginResult&) {
  social::SocialNetwork& net = social::network();
  if (!net.isLoggedIn()) return;  // cancelled or failed: nothing changes
  showIndicator(true);
  // The first account to log in on this device is the one remembered; a later one is used only
  // while its login is live.
  if (prefs().getInt(keys::IsFBLoggedIn) != 1) {
    prefs().setInt(keys::IsFBLoggedIn, 1);
    prefs().setString(keys::FBPlayerID, net.userId());
  }
  startTask(PlayerData());
}

void FacebookLogin::LogoutFb() { social::network().logOut(); }

bool FacebookLogin::IsFbLoggedIn() const { return social::network().isLoggedIn(); }

void FacebookLogin::SendDatatoServer() { startTask(PlayerData()); }

Task FacebookLogin::PlayerData() {
  social::SocialNetwork& net = social::network();
  std::string playerId;
  bool chosen = true;
  if (net.isLoggedIn()) {
    playerId = net.userId();
  } else if (prefs().getInt(keys::IsFBLoggedIn) == 1) {
    playerId = prefs().getString(keys::FBPlayerID);
  } else {
    chosen = false;  // no account: only a record built before may be sent again
  }
  if (chosen) {
    facebookPlayerData = FacebookPlayerData(playerId, prefs().getInt(keys::HighestUnlockLevel),
                                            prefs().getInt(keys::HintCount), prefs().getInt(keys::Coins),
                                            DataHandler::Data ? DataHandler::Data->starCount : std::string());
  }
  // Offline play (no service address) and a fresh install send nothing.
  const std::string& base = settings().gameServiceUrl;
  if (!facebookPlayerData || base.empty()) {
    showIndicator(false);
    co_return;
  }
  const FacebookPlayerData& sent = *facebookPlayerData;
  HttpRequest req = httpPost(base + kPlayerProgressPath, {{"player_id", sent.player_id},
                                                          {"level", std::to_string(sent.level)},
                                                          {"hint", std::to_string(sent.hint)},
                                                          {"coin", std::to_string(sent.coin)},
                                                          {"stars", sent.stars}});
  co_await req;
  bool complete = false;
  if (req.failed()) {
    log::warn(kGetDataLog + req.error());
  } else if (auto reply = readPlayerDataReply(req.text(), &complete); !reply) {
    log::warn(kGetDataUnusableLog);
  } else if (reply->status != "Updated Successfully" && reply->status != "Fetched Successfully") {
    log::warn(kGetDataRefusedLog);
  } else if (!complete) {
    // A success without the whole record would wipe the local progress with defaults.
    log::warn(kGetDataUnusableLog);
  } else {
    prefs().setInt(keys::HighestUnlockLevel, reply->level);
    prefs().setInt(keys::HintCount, reply->hint);
    prefs().setInt(keys::Coins, reply->coin);
    prefs().setString(keys::StarCountFB, reply->stars);
    storeStarKeys(reply->stars);  // each level's "Star" + N follows the string
    if (DataHandler::Data) DataHandler::Data->starCount = reply->stars;
    // A level list on screen was drawn from the progress before the reply: show the adopted one
    // without making the player leave the list and come back.
    for (LockedLevels* tile : engine().findComponents<LockedLevels>()) tile->showLevel();
  }
  showIndicator(false);
}

void FacebookButtonController::OnClickFBLogin() {
  if (FacebookLogin::Instance) FacebookLogin::Instance->LoginFb();
}

}  // namespace brim
