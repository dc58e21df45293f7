// Shared libraries opened at their first use rather than at program start. Each library the program
// links is mapped and relocated before main (Debian's are linked to bind every symbol at load), and
// sound, fonts, image files and HTTP pull in dozens of further libraries that a headless play or
// the verifier never needs.
//
// A user lists the functions it calls in an X-macro, declares a table of pointers with it and
// loads the table once:
//
//   #define MIX_FUNCTIONS(X) X(Mix_OpenAudio) X(Mix_CloseAudio)
//   struct MixApi { MIX_FUNCTIONS(BRIM_LIBRARY_FIELD) };
//   const MixApi* api = brim::detail::loadLibrary<MixApi>("libSDL2_mixer-2.0.so.0",
//       [](brim::detail::Binder& b, MixApi& t) { MIX_FUNCTIONS(BRIM_LIBRARY_BIND) });
//   api->Mix_OpenAudio(...);
#pragma once

#include <dlfcn.h>

#include <string>

#include "platform/log.h"

/// A table field for the library function `name`, typed like the function.
#define BRIM_LIBRARY_FIELD(name) decltype(&::name) name = nullptr;
/// Resolves the table field of the library function `name`.
#define BRIM_LIBRARY_BIND(name) b.bind(t.name, #name);

namespace brim::detail {

/// Resolves functions of one opened library, remembering whether any was missing.
class Binder {
 public:
  explicit Binder(void* lib) : lib_(lib) {}
  template <class F>
  void bind(F& fn, const char* name) {
    fn = reinterpret_cast<F>(dlsym(lib_, name));
    if (!fn && missing_.empty()) missing_ = name;
  }
  /// The first function that was not found, or empty.
  const std::string& missing() const { return missing_; }

 private:
  void* lib_;
  std::string missing_;
};

/// Opens `soname` and fills a table with `bind(Binder&, Table&)`. Returns the table, or nullptr
/// after logging an error when the library or one of its functions is missing. The library stays
/// loaded for the rest of the program.
template <class Table, class Bind>
const Table* loadLibrary(const char* soname, Bind bind) {
  static Table table;  // one per table type: each library is loaded by one call site
  void* lib = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
  if (!lib) {
    const char* why = dlerror();
    log::error(std::string(soname) + " could not be loaded: " + (why ? why : "unknown error"));
    return nullptr;
  }
  Binder binder(lib);
  bind(binder, table);
  if (!binder.missing().empty()) {
    log::error(std::string(soname) + " lacks " + binder.missing());
    return nullptr;
  }
  return &table;
}

}  // namespace brim::detail
