// The committed inputs that once crashed, froze or fooled a reader of outside data, one folder per
// reader under tests/fuzz/corpus/. The tests replay them; the fuzz step starts from them.
#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#ifndef BRIMLET_ASSET_DIR
#error "the tests are built with BRIMLET_ASSET_DIR (the source tree's assets folder)"
#endif

namespace brim::test {

/// The corpus folder of one reader ("level_database", "settings", "stroke", ...).
inline std::filesystem::path corpusFolder(const std::string& reader) {
  return std::filesystem::path(BRIMLET_ASSET_DIR).parent_path() / "tests" / "fuzz" / "corpus" / reader;
}

/// Every input of one reader, by file name order.
inline std::vector<std::filesystem::path> corpusFiles(const std::string& reader) {
  std::vector<std::filesystem::path> out;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(corpusFolder(reader), ec))
    if (entry.is_regular_file()) out.push_back(entry.path());
  std::sort(out.begin(), out.end());
  return out;
}

/// The bytes of one corpus file.
inline std::string corpusText(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace brim::test
