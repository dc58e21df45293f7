// The authoring export chain: the command `brimlet export-levels`, which rebuilds the shipped level
// database from the authoring scenes.
//
//   brimlet export-levels [--authoring DIR] [--out FILE] [--last N] [--check]
//
// starts a headless engine with the play templates, writes an empty database, loads authoring
// scene "1" (assets/authoring/1.json) and lets each scene's exporter append its level and load the
// next scene, up to "N" (50). The chain works on a scratch copy; only when every scene has been
// appended is the result written over FILE (assets/Resources/AllLevel_Databse.json), so a broken
// authoring scene never leaves a half-written database behind. With --check nothing is written:
// the exit status says whether FILE equals a fresh export. Exit status 0 on success, 1 when the
// chain stopped early (or --check found a difference), 2 for bad arguments.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace brim::cli {
struct Command;
}

namespace brim {

/// What to export.
struct ExportDef {
  std::filesystem::path authoring;  ///< folder of the N.json scenes; empty: assets/authoring
  int last = 0;                     ///< the last scene of the chain; 0: the last of 1.json, 2.json ... in the folder
};

/// What the chain produced.
struct ExportOutcome {
  bool ok = false;     ///< every scene from "1" to the last was appended
  int levels = 0;      ///< levels in the exported database
  std::string text;    ///< the exported database text
  std::string error;   ///< why not ok
};

/// Runs the chain from an empty database on a scratch file; writes nothing else.
ExportOutcome exportLevels(const ExportDef& def);

/// How many scenes the folder holds in a row: 1.json, 2.json ... up to the first one missing.
int countAuthoringScenes(const std::filesystem::path& folder);

/// The default authoring folder: the packaged assets folder + "authoring".
std::filesystem::path defaultAuthoringFolder();

/// The `brimlet export-levels` sub-command.
cli::Command exportLevelsCommand();

/// `brimlet export-levels ...` (arguments after the command name); returns the exit status.
int runExportLevelsCommand(const std::vector<std::string>& args);

}  // namespace brim
