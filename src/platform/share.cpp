// The desktop share sheet: an in-game sheet that hands the shared files to the desktop (the mail
// composer, the picture viewer, the file manager).
#include "platform/share.h"

#include <utility>

#include "platform/desktop_dialog.h"
#include "platform/device.h"
#include "platform/engine.h"
#include "platform/image.h"
#include "platform/log.h"

namespace brim {
namespace {

// The slot shared by setShareSheet, which writes it, and Share, which reads it. An empty function
// means the desktop sheet.
std::function<void(const ShareRequest&)>& installedSheet() {
  static std::function<void(const ShareRequest&)> sheet;
  return sheet;
}

// Judges by the extension alone, without opening the file. Only A to Z are lowered, so "Photo.PNG"
// matches ".png" whatever the locale.
bool isPicture(const std::filesystem::path& p) {
  std::string ext = p.extension().string();
  for (char& c : ext) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return ext == ".png" || ext == ".jpg" || ext == ".jpeg";
}

void showDesktopSheet(const ShareRequest& request) {
  // The sheet is a dialog inside the running engine, so without one there is nowhere to draw it.
  if (!Engine::exists()) {
    log::warn("Share: no game is running to show the share sheet");
    return;
  }
  DialogDef def{.name = "ShareSheet",
                .title = request.subject.empty() ? "Share" : request.subject,
                .message = request.text,
                .buttons = {}};
  std::vector<DialogButton>& buttons = def.buttons;
  // The button acts after this function has returned, so the lambda holds its own copy of the
  // request.
  buttons.push_back({"EmailButton", "EMAIL", {0.30f, 0.72f, 0.36f, 1}, [request] { composeShareEmail(request); }});
  if (!request.files.empty()) {
    // Only the first file feeds the preview and the two open buttons; the email still carries the
    // others. The path is copied so the lambdas can outlive the request.
    const std::filesystem::path file = request.files.front().path;
    if (isPicture(file)) def.picture = Texture::fromFile(file);
    buttons.push_back({"OpenPictureButton", "OPEN PICTURE", {0.30f, 0.56f, 0.92f, 1}, [file] { device::openPath(file); }});
    buttons.push_back({"OpenFolderButton", "OPEN FOLDER", {0.55f, 0.45f, 0.90f, 1},
                       [folder = file.parent_path()] { device::openPath(folder); }});
  }
  buttons.push_back({"CloseButton", "CLOSE", {0.62f, 0.64f, 0.70f, 1}, nullptr});
  openDialog(Engine::current(), def);
}

}  // namespace

NativeShare& NativeShare::AddFile(std::filesystem::path path, std::string mimeType) {
  // The path is stored unchecked; composeShareEmail tests it when the mail is put together.
  request_.files.push_back({std::move(path), std::move(mimeType)});
  return *this;
}

NativeShare& NativeShare::SetSubject(std::string subject) {
  request_.subject = std::move(subject);
  return *this;
}

NativeShare& NativeShare::SetText(std::string text) {
  request_.text = std::move(text);
  return *this;
}

void NativeShare::Share() {
  // An installed sheet replaces the desktop one entirely. The request stays in this object, so a
  // second Share() hands it over again.
  if (const auto& sheet = installedSheet()) {
    sheet(request_);
    return;
  }
  showDesktopSheet(request_);
}

void setShareSheet(std::function<void(const ShareRequest&)> sheet) { installedSheet() = std::move(sheet); }

// Builds the argument list piece by piece, leaving out empty parts: subject "Hi", no text and one
// file give xdg-email --utf8 --subject Hi --attach and the file's absolute path.
bool composeShareEmail(const ShareRequest& request) {
  // Each value is one argument of its own: nothing in it is read by a shell.
  std::vector<std::string> argv = {"xdg-email", "--utf8"};
  if (!request.subject.empty()) argv.insert(argv.end(), {"--subject", request.subject});
  if (!request.text.empty()) argv.insert(argv.end(), {"--body", request.text});
  for (const SharedFile& f : request.files) {
    std::error_code ec;
    // The attachment is named by its absolute path, so it does not depend on the working
    // directory. The error_code forms report failure without throwing: a bad file is skipped and
    // the mail still opens with the rest.
    std::filesystem::path absolute = std::filesystem::absolute(f.path, ec);
    if (ec || !std::filesystem::is_regular_file(absolute, ec)) {
      log::warn("Share: " + f.path.string() + " is not a file; it is not attached");
      continue;
    }
    argv.insert(argv.end(), {"--attach", absolute.string()});
  }
  return device::startProgram(argv);
}

}  // namespace brim
