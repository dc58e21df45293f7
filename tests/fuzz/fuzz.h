// The fuzz step: every reader of outside data is a target that takes one input of bytes and must
// neither crash nor break its own promises on it (a sanitizer report or a failed check ends the
// run). A seeded mutator starts from the target's corpus (tests/fuzz/corpus/<name>/) and makes
// inputs by flipping, inserting, deleting, repeating and splicing bytes and by putting extreme
// numbers where numbers stand; the same seed gives the same inputs.
//
// Adding a target is one line in any test file:
//   BRIMLET_FUZZ_TARGET(gif, [](std::string_view input) { decodeGif(input); });
// The driver (tests/fuzz_test.cpp) runs every target; scripts/fuzz.sh runs it under the sanitizer
// build with a budget, BRIMLET_FUZZ_RUNS inputs per target or BRIMLET_FUZZ_SECONDS per target,
// whichever ends first. An input that fails is written to the folder BRIMLET_FUZZ_OUT (when set)
// to be added to the corpus.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace brim::test {

/// One reader under test.
struct FuzzTarget {
  std::string name;                               ///< also the corpus folder's name
  std::function<void(std::string_view)> run;      ///< reads one input; fails a check when wrong
};

/// Every registered target, in registration order.
inline std::vector<FuzzTarget>& fuzzTargets() {
  static std::vector<FuzzTarget> targets;
  return targets;
}

/// Registers a target at start-up (see BRIMLET_FUZZ_TARGET).
struct FuzzRegistration {
  FuzzRegistration(std::string name, std::function<void(std::string_view)> run) {
    fuzzTargets().push_back({std::move(name), std::move(run)});
  }
};

}  // namespace brim::test

/// Registers the fuzz target `name` (an identifier, also its corpus folder) with its reader.
#define BRIMLET_FUZZ_TARGET(name, ...) \
  static ::brim::test::FuzzRegistration brimletFuzzTarget_##name(#name, __VA_ARGS__)
