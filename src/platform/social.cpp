// The desktop social network: a login dialog drawn by the game's own UI above everything else.
#include "platform/social.h"

#include <cctype>
#include <cstdint>

#include "platform/engine.h"
#include "platform/files.h"
#include "platform/image.h"
#include "platform/log.h"
#include "platform/ui.h"

namespace brim::social {

namespace {

// The dialog's colours: the network's own look, not the game's.
constexpr Color kHeaderBlue{0.23f, 0.35f, 0.60f, 1};
constexpr Color kCardWhite{0.98f, 0.98f, 1, 1};
constexpr Color kTextGrey{0.25f, 0.27f, 0.32f, 1};
constexpr Color kButtonGrey{0.86f, 0.87f, 0.90f, 1};
constexpr Color kFieldBorder{0.72f, 0.75f, 0.82f, 1};

// The live login outlives a run, as the SDK keeps its access token: the user id in the data folder.
constexpr const char* kSessionFile = "social-session";

// Returns the kept user id, or an empty string for no session. Ids from desktopUserId have 16
// digits, so they fit the limit of 20; a letter, a sign or a line break in the text voids the
// session.
std::string storedSession() {
  auto text = files::readText(files::dataFolder() / kSessionFile, 64);
  // Only an id this network could have made counts; anything else is no session.
  if (!text || text->empty() || text->size() > 20) return {};
  for (char c : *text)
    if (c < '0' || c > '9') return {};
  return *text;
}

// An empty id means logged out and removes the file. Removing a file that is not there sets no
// error, so logging out twice raises no warning.
void storeSession(const std::string& userId) {
  std::error_code ec;
  bool ok = userId.empty() ? (std::filesystem::remove(files::dataFolder() / kSessionFile, ec), !ec)
                           : files::writeText(files::dataFolder() / kSessionFile, userId);
  if (!ok) log::warn("Social: the login could not be kept for the next start");
}

// What the player is asked to grant, in words.
std::string permissionText(const std::vector<std::string>& permissions) {
  // Joins with commas and a final "and": public_profile, email and user_photos become "your public
  // profile, email address and user_photos". Permissions without a wording here are shown as they
  // came.
  std::string out;
  for (std::size_t i = 0; i < permissions.size(); ++i) {
    const std::string& p = permissions[i];
    std::string words = p == "public_profile" ? "public profile" : p == "email" ? "email address" : p;
    if (i > 0) out += i + 1 == permissions.size() ? " and " : ", ";
    out += words;
  }
  return out.empty() ? "your name" : "your " + out;
}

// Keeps at most one login open. A login runs from logInWithReadPermissions through openDialog to
// finish, which both CONTINUE and CANCEL reach; dialog_ marks it as in progress and done_ holds
// its callback meanwhile.
class DesktopNetwork final : public SocialNetwork {
 public:
  void init(std::function<void()> initComplete, std::function<void(bool)> gameShown) override {
    gameShown_ = std::move(gameShown);
    initialized_ = true;
    // Restores the kept login only when nobody is logged in, so a repeated init does not replace
    // the current user.
    if (userId_.empty()) userId_ = storedSession();
    // Like the SDK, the completion arrives later, on the main thread.
    if (initComplete) {
      if (Engine::exists()) {
        engine().post(std::move(initComplete));
      } else {
        // With no engine there is no queue to post to, so the callback runs before init returns.
        // The flag and the user id are already set by then.
        initComplete();
      }
    }
  }
  bool isInitialized() const override { return initialized_; }
  void activateApp() override { log::info("Social: app activated"); }

  void logInWithReadPermissions(const std::vector<std::string>& permissions,
                                std::function<void(const LoginResult&)> done) override {
    // Refusals report through the caller's own callback at once and leave done_ alone, so a
    // refused second login cannot disturb the one still open.
    auto fail = [&](const char* why) {
      log::warn(std::string("Social: login refused: ") + why);
      if (done) done(LoginResult{.error = why});
    };
    if (!initialized_) return fail("the network is not initialised");
    if (!Engine::exists()) return fail("no game is running");
    // The reference reads as empty once the dialog is being destroyed, so a closed dialog does not
    // block the next login.
    if (dialog_.get()) return fail("a login is already in progress");
    done_ = std::move(done);
    openDialog(permissions);
    // Tells the game it is covered; finish sends the matching true.
    if (gameShown_) gameShown_(false);
  }

  bool isLoggedIn() const override { return !userId_.empty(); }
  std::string userId() const override { return userId_; }
  void logOut() override {
    userId_.clear();
    // Clears the stored id as well, otherwise the next start would log the player in again.
    storeSession(userId_);
  }

 private:
  void openDialog(const std::vector<std::string>& permissions) {
    Engine& e = engine();
    Entity* root = e.create(kLoginDialogName);
    root->add<Canvas>(CanvasDef{.sortingOrder = 30000});
    // A scene load while the dialog is open would otherwise destroy it, and the caller would get
    // no answer.
    e.keepAcrossScenes(root);
    // Set as soon as the root exists, since this reference is what refuses a second login and what
    // finish destroys.
    dialog_ = root;

    auto child = [&e](const char* name, Entity* parent, RectTransformDef where) {
      Entity* c = e.create(name, parent);
      c->add<RectTransform>(where);
      return c;
    };
    // The dim layer keeps every touch from the game while the dialog is open.
    child("Dim", root, fillParent())->add<Image>(ImageDef{.color = {0.0f, 0.02f, 0.08f, 0.6f}, .raycastTarget = true});
    Entity* card = child("Card", root, anchoredRect({0.5f, 0.5f}, {0, 0}, {900, 860}));
    card->add<Image>(ImageDef{.texture = makeRoundedRect(450, 430, 18, kCardWhite), .raycastTarget = true});
    Entity* header = child("Header", card, RectTransformDef{.anchorMin = {0, 0}, .anchorMax = {1, 0}, .pivot = {0.5f, 0},
                                                          .anchoredPosition = {0, 0}, .sizeDelta = {0, 150}});
    header->add<Image>(ImageDef{.texture = makeRoundedRect(450, 75, 18, kHeaderBlue)});
    child("Title", header, fillParent(40, 0, 40, 0))
        ->add<Label>(LabelDef{.text = "Log in", .fontSize = 64, .color = {1, 1, 1, 1}, .bold = true});
    child("Request", card, anchoredRect({0.5f, 0}, {0, 270}, {800, 170}))
        ->add<Label>(LabelDef{.text = "Brimlet would like " + permissionText(permissions) + ".",
                              .fontSize = 44, .color = kTextGrey});

    Entity* frame = child("AccountFrame", card, anchoredRect({0.5f, 0}, {0, 440}, {780, 120}));
    frame->add<Image>(ImageDef{.texture = makeRoundedRect(390, 60, 10, kFieldBorder)});
    Entity* fieldEntity = child("AccountField", frame, fillParent(4, 4, 4, 4));
    fieldEntity->add<Image>(ImageDef{.color = {1, 1, 1, 1}});
    TextField* field = fieldEntity->add<TextField>(
        TextFieldDef{.placeholder = "Account name", .maxLength = kMaxAccountName, .fontSize = 52});

    auto button = [&](const char* name, Vec2 at, Color face, Color text, const char* caption) {
      Entity* b = child(name, card, anchoredRect({0.5f, 1}, at, {370, 140}));
      b->add<Image>(ImageDef{.texture = makeRoundedRect(185, 70, 14, face)});
      Button* control = b->add<Button>();
      child("Text", b, fillParent())->add<Label>(LabelDef{.text = caption, .fontSize = 50, .color = text, .bold = true});
      return control;
    };
    Button* cancel = button("CancelButton", {-200, -110}, kButtonGrey, kTextGrey, "CANCEL");
    Button* login = button("ContinueButton", {200, -110}, kHeaderBlue, {1, 1, 1, 1}, "CONTINUE");
    // The field starts empty, which is no valid name, so CONTINUE starts disabled; the listener
    // below updates it on every change.
    login->setInteractable(false);

    // Weak references, because the listeners are stored in the dialog's own components and must
    // not rely on raw pointers to them.
    Ref<TextField> fieldRef(field);
    Ref<Button> loginRef(login);
    field->addChangedListener([loginRef](const std::string& text) {
      if (Button* b = loginRef.get()) b->setInteractable(!desktopUserId(text).empty());
    });
    // Shared by the button and the field's submit. It works the id out again because a submit does
    // not pass through the button, so its disabled state does not stop an invalid name; such a
    // name leaves the dialog open.
    auto accept = [this, fieldRef] {
      TextField* f = fieldRef.get();
      std::string id = f ? desktopUserId(f->text()) : std::string();
      if (id.empty()) return;
      // The id is set and stored before finish, so the caller's callback already finds
      // isLoggedIn() true.
      userId_ = id;
      storeSession(userId_);
      finish(LoginResult{.userId = id});
    };
    login->addListener(accept);
    field->addSubmitListener([accept](const std::string&) { accept(); });
    cancel->addListener([this] { finish(LoginResult{.cancelled = true}); });
    field->focus();
  }

  // Closes the dialog, shows the game again, then reports the outcome.
  void finish(const LoginResult& result) {
    // Destruction waits for the end of the frame, so the listener that called finish can still
    // return through the dialog's components.
    if (Entity* d = dialog_.get()) engine().destroy(d);
    dialog_ = {};
    // The callback is moved out and dialog_ emptied before anything is called, so the callback may
    // start a new login without being refused or having its own callback overwritten.
    auto done = std::move(done_);
    done_ = nullptr;
    if (gameShown_) gameShown_(true);
    if (done) done(result);
  }

  bool initialized_ = false;
  std::string userId_;
  std::function<void(bool)> gameShown_;
  std::function<void(const LoginResult&)> done_;
  Ref<Entity> dialog_;
};

// Owns the network in use; null until network() first needs one.
std::unique_ptr<SocialNetwork>& backend() {
  static std::unique_ptr<SocialNetwork> current;
  return current;
}

}  // namespace

SocialNetwork& network() {
  if (!backend()) backend() = std::make_unique<DesktopNetwork>();
  return *backend();
}

// Destroys the previous network, so references obtained from network() before this call must not
// be used afterwards. Passing null makes the next network() build a new desktop one, which needs
// init again.
void installNetwork(std::unique_ptr<SocialNetwork> next) { backend() = std::move(next); }

// Turns an account name into its id, or an empty string when the name is not acceptable; the
// dialog uses that empty result as its validity test. Outer spaces and letter case do not count: "
// Ann " and "ann" give the same id.
std::string desktopUserId(std::string_view name) {
  while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
  while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
  // The length is counted in bytes, after trimming.
  if (name.empty() || name.size() > static_cast<std::size_t>(kMaxAccountName)) return {};
  // FNV-1a over the lower-case name: stable on every machine, so one account keeps one id.
  std::uint64_t h = 14695981039346656037ull;
  for (unsigned char c : name) {
    if (!std::isalnum(c) && c != ' ' && c != '.' && c != '_' && c != '-') return {};
    h ^= static_cast<unsigned char>(std::tolower(c));
    h *= 1099511628211ull;
  }
  // The remainder lies between 0 and 8999999999999999, so the sum runs from 1000000000000000 to
  // 9999999999999999: always 16 digits, which storedSession accepts. Changing this formula would
  // give existing accounts different ids.
  return std::to_string(1000000000000000ull + h % 9000000000000000ull);
}

}  // namespace brim::social
