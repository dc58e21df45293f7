/*
 * Keeps a table from picture name to painter and finished texture. Registration fills an entry,
 * and load hands out its texture, creating it on the first request.
 */
#include "progress/pictures.h"

#include <map>

#include "platform/log.h"

namespace brim::pictures {
namespace {

struct Entry {
  std::function<Texture()> paint;
  Texture kept;
  int width = 0, height = 0;  // known size: load defers the painting
};

// Being a function-local static, the table is built on first use, so registration works however
// early it runs.
std::map<std::string, Entry, std::less<>>& registry() {
  static std::map<std::string, Entry, std::less<>> r;
  return r;
}

}  // namespace

void registerPicture(std::string name, std::function<Texture()> paint) {
  registry()[std::move(name)] = Entry{std::move(paint), Texture{}};
}

void registerPicture(std::string name, int width, int height, std::function<Texture()> paint) {
  registry()[std::move(name)] = Entry{std::move(paint), Texture{}, width, height};
}

bool hasPicture(std::string_view name) { return registry().find(name) != registry().end(); }

Texture load(std::string_view name) {
  auto it = registry().find(name);
  if (it == registry().end()) {
    log::warn(kUnknownPictureLog + std::string(name));
    return {};
  }
  Entry& e = it->second;
  // Only a positive width defers the painting. If a painter returns an invalid texture, the next
  // load runs it again.
  if (!e.kept.valid() && e.paint) e.kept = e.width > 0 ? Texture::deferred(e.width, e.height, e.paint) : e.paint();
  return e.kept;
}

}  // namespace brim::pictures
