// The social network: initialise, log in with read permissions, the live-login state, the current
// user id, log out, and the events of the network's own screens covering and uncovering the game.
//
// The game reaches it only through network(). The mobile SDK does not exist on a Linux desktop, so
// the default backend is a desktop network of our own: logging in opens an in-game login dialog
// (the network's screen, drawn above everything) that asks for an account name; the name becomes
// a stable numeric user id (the same name gives the same id on every machine and run), and Cancel
// ends the login without one. While the dialog is open the game is reported hidden, and shown
// again when it closes, before the login's completion handler runs. Like the SDK's kept access
// token, the live login lasts until the player logs out: its user id is kept in the data folder
// ("social-session") and is live again at the next start.
//
// Every handler runs on the main thread. Tests install a scriptable backend with installNetwork().
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace brim::social {

/// The outcome of one login attempt, handed to its completion handler.
struct LoginResult {
  bool cancelled = false;  ///< the player closed the login screen without logging in
  std::string error{};     ///< why the login failed; empty on success and on cancel
  std::string userId{};    ///< the logged-in user's id; empty unless the login succeeded
};

/// A social network backend.
class SocialNetwork {
 public:
  virtual ~SocialNetwork() = default;
  /// Initialises the network. `initComplete` runs once it is ready; `gameShown(false)` runs when
  /// the network's own screens cover the game and `gameShown(true)` when they are gone again.
  /// A second call replaces the handlers.
  virtual void init(std::function<void()> initComplete, std::function<void(bool gameShown)> gameShown) = 0;
  /// Whether init() has completed.
  virtual bool isInitialized() const = 0;
  /// Records the app-activation event.
  virtual void activateApp() = 0;
  /// Starts a login asking for these read permissions; `done` runs once with the outcome (also
  /// when the login cannot start: then with an error).
  virtual void logInWithReadPermissions(const std::vector<std::string>& permissions,
                                        std::function<void(const LoginResult&)> done) = 0;
  /// Whether a login is live now.
  virtual bool isLoggedIn() const = 0;
  /// The current access token's user id; empty when no login is live.
  virtual std::string userId() const = 0;
  /// Ends the live login.
  virtual void logOut() = 0;
};

/// The backend in use (the desktop network unless another was installed).
SocialNetwork& network();
/// Replaces the backend; nullptr puts a fresh desktop network back.
void installNetwork(std::unique_ptr<SocialNetwork> backend);

/// Name of the desktop login dialog's root entity (a canvas that survives scene changes).
inline constexpr const char* kLoginDialogName = "SocialLoginDialog";
/// Longest account name the desktop dialog accepts, in characters.
inline constexpr int kMaxAccountName = 32;
/// The desktop network's user id for an account name: 16 decimal digits, the same for names that
/// differ only in letter case or surrounding spaces; empty when the name is not usable (empty,
/// longer than kMaxAccountName, or holding anything but letters, digits, spaces, '.', '_', '-').
std::string desktopUserId(std::string_view accountName);

}  // namespace brim::social
