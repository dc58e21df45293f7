// The online features in the scenes: the persistent social login object, the login button, the
// sync indicator ("FacebookLoader") and the hooks from level play into the progress upload.
// The payout entry is its own scene, "RewardPanel" (reward_panel.cpp).
#pragma once

#include "platform/ui.h"

namespace brim {

/// Name of the login button.
inline constexpr const char* kLoginButtonName = "LoginButton";

/// The persistent login object (`FacebookLogin`), made with the start scene's persistent objects.
void buildSocialLogin(Engine& e);
/// The login button, at `where` in `parent`; its caption says whether a login is live.
void addLoginButton(Engine& e, Entity* parent, RectTransformDef where);
/// "FacebookLoader" on a canvas of its own: a hidden "Syncing..." pill at `where` that the
/// exchange shows.
void addSyncIndicator(Engine& e, RectTransformDef where);
/// Connects level play's login test and progress upload to the login object.
void connectOnlineHooks();

}  // namespace brim
