// A fresh folder for one test under the test temporary folder, removed with all it holds when the
// object goes (also when an assertion ends the test early).
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

namespace brim::test {

/// A folder of its own, named `prefix` and six random characters; empty path() when it could not
/// be made.
class TempFolder {
 public:
  explicit TempFolder(const std::string& prefix = "brim") {
    std::string pattern = (std::filesystem::path(::testing::TempDir()) / (prefix + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data())) path_ = pattern;
  }
  ~TempFolder() {
    if (path_.empty()) return;
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  /// The folder.
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace brim::test
