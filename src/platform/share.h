// Sharing: a request for the phone's native share sheet (files, a subject, a text) and the
// desktop's stand-in for the sheet.
//
// Backed by share.cpp. Linux has no share sheet, so Share() opens an in-game sheet ("ShareSheet")
// in the current scene: it shows the shared picture and the message and offers "EMAIL" (the
// desktop's mail composer through xdg-email, with the files attached and the subject and text
// filled in), "OPEN PICTURE" (the first file, in the desktop's viewer), "OPEN FOLDER" (the folder
// that holds it) and "CLOSE". Programs are started directly, never through a shell. Tests install
// a sheet of their own with setShareSheet.
//
// Notes: main thread. A failure to start a program is logged and nothing else happens; the
// sheet stays closed after any choice.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace brim {

/// One file of a share request.
struct SharedFile {
  std::filesystem::path path;  ///< where the file is
  std::string mimeType;        ///< empty: the sheet derives it from the file
};

/// What a share request carries.
struct ShareRequest {
  std::vector<SharedFile> files;  ///< in the order they were added
  std::string subject;            ///< the subject line (mail) or title
  std::string text;               ///< the message
};

/// A share request, filled in the order the native sheet takes it: create, AddFile, SetSubject,
/// SetText, Share.
class NativeShare {
 public:
  /// Adds a file by path; an empty MIME type lets the sheet derive it.
  NativeShare& AddFile(std::filesystem::path path, std::string mimeType = "");
  /// Sets the subject.
  NativeShare& SetSubject(std::string subject);
  /// Sets the text.
  NativeShare& SetText(std::string text);
  /// Hands the request to the share sheet, which opens.
  void Share();
  /// The request as filled so far.
  const ShareRequest& request() const { return request_; }

 private:
  ShareRequest request_;
};

/// Replaces the share sheet (tests); an empty function restores the desktop sheet.
void setShareSheet(std::function<void(const ShareRequest&)> sheet);

/// Opens the desktop's mail composer with the request's subject, text and files attached
/// (xdg-email). False, with a log line, when it cannot start.
bool composeShareEmail(const ShareRequest& request);

}  // namespace brim
