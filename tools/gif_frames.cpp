/*
 * Turns a GIF into numbered PNG files and a matching list of delays on standard output. The
 * command parses two required words and hands them to a function that reads the file under a size
 * limit, decodes it whole and then saves frame by frame. A failed save ends the run with status 1
 * and leaves the earlier frames in place.
 */
#include "tools/gif_frames.h"

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>

#include "online/gif_image_manager.h"
#include "platform/files.h"
#include "platform/gif.h"
#include "platform/log.h"

namespace brim {

namespace {

constexpr const char* kUsage = "usage: brimlet gif-frames FILE DIR\n";

}  // namespace

int gifFrames(const std::string& file, const std::string& dir) {
  files::ReadError error;
  auto bytes = files::readText(file, kMaxGifBytes, &error);
  if (!bytes) {
    log::error(std::string(kGifLoadErrorLog) + "\n" + (error.missing ? "no such file: " + file : error.why));
    return 1;
  }
  std::string why;
  auto gif = decodeGif(*bytes, &why);
  if (!gif) {
    log::error(kGifDecodeErrorLog);
    std::cerr << file << ": " << why << "\n";
    return 1;
  }
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  for (std::size_t i = 0; i < gif->frames.size(); ++i) {
    char name[32];
    // Pads to at least three digits: frame 7 becomes 007.png, frame 1000 becomes 1000.png.
    std::snprintf(name, sizeof name, "%03zu.png", i);
    std::filesystem::path out = std::filesystem::path(dir) / name;
    if (!gif->frames[i].texture.savePng(out)) return 1;
    char line[128];
    std::snprintf(line, sizeof line, "%s %g\n", name, gif->frames[i].delay);
    std::cout << line;
  }
  return 0;
}

cli::Command gifFramesCommand() {
  return {"gif-frames", "FILE DIR: the composed frames of a GIF as PNG files, with their delays", kUsage,
          [](CLI::App& app) -> cli::Action {
            // The parser fills these strings after this lambda has returned, so they are shared
            // with the action that reads them.
            auto file = std::make_shared<std::string>();
            auto dir = std::make_shared<std::string>();
            app.add_option("file", *file, "the GIF to decode")->type_name("FILE")->required();
            app.add_option("dir", *dir, "the folder the frames go to")->type_name("DIR")->required();
            return [file, dir] { return gifFrames(*file, *dir); };
          }};
}

}  // namespace brim
