/*
 * Sends a typed payout address with the device's identifier to the game service and shows the
 * outcome. Each frame the address check decides whether the send button reacts; a tap copies the
 * values into members, starts the upload task and hides the button. The task reads those members,
 * waits for the reply, switches the panels and brings the button back.
 */
#include "online/server_data.h"

#include <cstdio>

#include "platform/device.h"
#include "platform/http.h"
#include "platform/log.h"
#include "platform/prefs.h"
#include "platform/settings.h"
#include "platform/ui.h"
#include "state/keys.h"

namespace brim {

namespace {

// The reply as it may go to the log: control characters as \xNN, at most kLoggedReplyLength bytes,
// so a reply can neither forge log lines nor flood the log.
std::string loggable(const std::string& reply) {
  std::string out;
  for (std::size_t i = 0; i < reply.size() && i < kLoggedReplyLength; ++i) {
    // Without the unsigned type, bytes from 0x80 up could turn negative and be escaped as control
    // characters.
    unsigned char c = static_cast<unsigned char>(reply[i]);
    if (c < 0x20 || c == 0x7f) {
      // Room for a backslash, "x", two digits and the terminating null; a line feed becomes \x0a.
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
      out += escaped;
    } else {
      out += static_cast<char>(c);
    }
  }
  if (reply.size() > kLoggedReplyLength) out += "...";
  return out;
}

void setActive(const Ref<Entity>& e, bool on) {
  if (Entity* p = e.get()) p->setActive(on);
}

}  // namespace

bool ServerData::CheckEmailAddress(std::string_view text) {
  if (text.empty()) return false;
  std::size_t at = text.find('@');
  if (at == std::string_view::npos || at < 1) return false;
  std::string_view domain = text.substr(at + 1);
  domain = domain.substr(0, domain.find('@'));  // only the piece up to a second "@" counts
  std::size_t dot = domain.find('.');
  if (dot == std::string_view::npos || dot < 1) return false;
  std::string_view afterDot = domain.substr(dot + 1);
  return !afterDot.substr(0, afterDot.find('.')).empty();
}

void ServerData::update() {
  TextField* shown = emailText.get();
  // A missing text field counts as an invalid address.
  if (Button* send = sendButon.get()) send->setInteractable(shown && CheckEmailAddress(shown->text()));
}

void ServerData::SendServerData() {
  TextField* input = emailInput.get();
  emailID = input ? input->text() : std::string();
  device_Id = device::uniqueId();
  startTask(SendingData());
  showSendButton(false);
}

// Switches the whole entity, independently of the interactable flag that update sets each frame.
void ServerData::showSendButton(bool on) {
  if (Button* send = sendButon.get()) send->entity().setActive(on);
}

Task ServerData::SendingData() {
  HttpRequest req = httpPost(settings().gameServiceUrl + kUserPath, {{"paypalid", emailID}, {"deviceid", device_Id}});
  co_await req;
  if (req.failed()) {
    log::warn(kUploadFailedLog + (req.status() > 0 ? "HTTP status " + std::to_string(req.status()) : "no reply"));
    // The panels and the typed text stay as they are on this path, ready for another try.
    co_await Seconds{kUploadSettleSeconds};
    showSendButton(true);
    co_return;
  }
  const std::string reply = req.text();
  log::info(kUpdatedDataLog + loggable(reply));
  co_await Seconds{kUploadSettleSeconds};
  // The comparison is exact: "1" followed by a line break would land in the last branch and clear
  // the field.
  if (reply == "1") {
    setActive(emailSentPanel, true);
    setActive(emailRequestPanel, false);
    setActive(emailFailed, false);
    prefs().setInt(keys::RewardsRequestSent, 1);
  } else if (reply == "-1") {
    setActive(emailFailed, true);
    setActive(emailSentPanel, false);
    setActive(emailRequestPanel, false);
  } else if (TextField* input = emailInput.get()) {
    input->setText("");
  }
  showSendButton(true);
}

}  // namespace brim
