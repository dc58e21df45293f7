// The payout address upload behind the "RewardPanel" scene.
//
// `ServerData` checks the typed address once per frame and lets the send button take taps only
// while it passes CheckEmailAddress. Sending posts "paypalid" (the address as typed) and
// "deviceid" (the device's identifier) to "User.php" and hides the send button while the request
// runs. A reply of exactly "1" shows the sent panel and stores "RewardsRequestSent" = 1, which
// closes the reward gate after the last level; "-1" shows the failure panel; any other reply
// clears the typed address. The send button comes back on every outcome, also after a network
// error or an unexpected reply, so a player on a flaky connection can send again.
#pragma once

#include <string>
#include <string_view>

#include "platform/scene.h"
#include "platform/task.h"

namespace brim {

class Button;
class TextField;

/// Path of the payout address upload on the game service.
inline constexpr const char* kUserPath = "/gameservices/brimlet/User.php";
/// Log line (prefix) of every reply, followed by the reply text (control characters escaped, cut
/// to kLoggedReplyLength characters).
inline constexpr const char* kUpdatedDataLog = "Updated Data : ";
/// Longest part of a reply that goes to the log.
inline constexpr std::size_t kLoggedReplyLength = 64;
/// Log line (prefix, followed by the HTTP status or "no reply") when the upload request failed.
inline constexpr const char* kUploadFailedLog = "ServerData: the address could not be sent: ";
/// Seconds the panel waits after a reply (or a failure) before it shows the outcome.
inline constexpr float kUploadSettleSeconds = 1.0f;

/// The payout panel's logic.
class ServerData : public Component {
 public:
  /// The field whose shown text the per-frame check reads.
  Ref<TextField> emailText;
  /// The field whose text is sent.
  Ref<TextField> emailInput;
  /// The send button.
  Ref<Button> sendButon;
  /// The panel that asks for the address.
  Ref<Entity> emailRequestPanel;
  /// The panel shown after the address was accepted.
  Ref<Entity> emailSentPanel;
  /// The panel shown after a rejection.
  Ref<Entity> emailFailed;

  /// The per-frame address check.
  void update() override;
  /// The send button's handler: takes the address and the device id, starts the upload and hides
  /// the send button.
  void SendServerData();
  /// One upload (a task).
  Task SendingData();

  /// Whether the send button may take taps for this text: not empty; the first "@" at index 1 or
  /// later; the piece between the first and second "@" has its first "." at index 1 or later; and
  /// the piece after that "." (up to the next ".") is not empty.
  static bool CheckEmailAddress(std::string_view text);

 private:
  void showSendButton(bool on);
  std::string emailID;
  std::string device_Id;
};

}  // namespace brim
