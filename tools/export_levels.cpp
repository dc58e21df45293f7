/*
 * Rebuilds the level database by running the authoring scenes in a headless engine, then writes it
 * to a file or compares it with one. exportLevels works on a database in a scratch folder: it
 * starts scene "1", runs frames until the chain of scenes stops, reads the text back and checks
 * the level count. exportCommand writes the target only after that has succeeded, so a failed
 * export leaves the old file as it was. The command definition fills an ExportDef from the
 * options, where an empty path or a last of 0 stands for the default.
 */
#include "tools/export_levels.h"

#include <stdlib.h>

#include <charconv>
#include <cstdio>
#include <memory>
#include <system_error>

#include "app/level_templates.h"
#include "app/platform_setup.h"
#include "level_data/authoring_scene.h"
#include "level_data/level_builder.h"
#include "level_data/level_database.h"
#include "level_data/level_references.h"
#include "platform/engine.h"
#include "platform/files.h"
#include "platform/log.h"
#include "platform/loop.h"
#include "tools/cli.h"

namespace brim {

namespace fs = std::filesystem;

namespace {

// A private scratch folder, removed with the object.
class ScratchFolder {
 public:
  // mkdtemp writes the chosen name over the X characters, so it needs a string it may change. If
  // it fails, path_ stays empty, which exportLevels tests.
  ScratchFolder() {
    std::error_code ec;
    fs::path base = fs::temp_directory_path(ec);
    if (ec) base = "/tmp";
    std::string pattern = (base / "brimlet-export-XXXXXX").string();
    if (::mkdtemp(pattern.data())) path_ = pattern;
  }
  ~ScratchFolder() {
    // Passing an error code keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    if (!path_.empty()) fs::remove_all(path_, ec);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

AuthoringTemplates playTemplates() {
  AuthoringTemplates t;
  t.objects = levelObjectTemplateNames();
  t.glass = kGlassTemplateName;
  t.tap = kTapTemplateName;
  t.hint = kHintTemplateName;
  t.camera = kMainCameraName;
  return t;
}

}  // namespace

fs::path defaultAuthoringFolder() { return files::assetsFolder() / "authoring"; }

// Counts from 1 up to the first gap: with scenes 1, 2 and 4 present the result is 2.
int countAuthoringScenes(const fs::path& folder) {
  int n = 0;
  std::error_code ec;
  while (fs::is_regular_file(authoringScenePath(folder, n + 1), ec)) ++n;
  return n;
}

ExportOutcome exportLevels(const ExportDef& given) {
  ExportOutcome out;
  ExportDef def = given;
  if (def.authoring.empty()) def.authoring = defaultAuthoringFolder();
  if (def.last == 0) def.last = countAuthoringScenes(def.authoring);
  if (def.last < 1) {
    out.error = "there is no scene to export (no " + authoringScenePath(def.authoring, 1).string() + ")";
    return out;
  }
  ScratchFolder scratch;
  if (scratch.path().empty()) {
    out.error = "no scratch folder could be made";
    return out;
  }
  const fs::path database = scratch.path() / "AllLevel_Databse.json";
  // Starting from an empty database means that the levels counted at the end come from this run.
  if (!files::writeText(database, writeLevelDatabase(AllLevelData{}))) {
    out.error = "the scratch database could not be written";
    return out;
  }
  {
    // The enclosing block destroys the engine before the database is read back; the scratch
    // folder, made earlier, lasts until the function returns.
    Engine engine;
    app::PlatformDef platform;
    platform.window.headless = true;
    platform.audio = false;
    platform.render = false;
    app::installPlatform(engine, platform);
    registerLevelTemplates(engine);
    AuthoringSceneDef scenes;
    scenes.templates = playTemplates();
    scenes.folder = def.authoring;
    scenes.database = database;
    scenes.exportOnStart = true;
    registerAuthoringScenes(engine, scenes, def.last);
    Runner runner(engine);
    if (!runner.start("1")) {
      out.error = "scene \"1\" could not be loaded";
      return out;
    }
    // Each frame exports the loaded scene in its start step and loads the next one at its end;
    // the chain is over when a frame ends in the scene it began with.
    for (int i = 0; i < def.last + 2; ++i) {
      // With 3 scenes, frames 1 and 2 move on to scenes 2 and 3, and frame 3 stays where it is and
      // ends the loop. The limit of last + 2 frames, here 5, stops a chain that never settles.
      std::string before = engine.activeScene().name;
      runner.frame();
      if (engine.activeScene().name == before) break;
    }
  }
  auto text = files::readText(database);
  auto db = text ? parseLevelDatabase(*text) : std::nullopt;
  if (!db) {
    out.error = "the exported database does not read back";
    return out;
  }
  out.levels = static_cast<int>(db->levelInfo.size());
  out.text = std::move(*text);
  // If 3 of 5 levels arrive, the message names scene "4" as the one that did not export. ok stays
  // false although levels and text are already filled.
  if (out.levels != def.last) {
    out.error = "the chain stopped after " + std::to_string(out.levels) + " of " + std::to_string(def.last) +
                " scenes (scene \"" + std::to_string(out.levels + 1) + "\" did not export)";
    return out;
  }
  out.ok = true;
  return out;
}

namespace {

constexpr const char* kExportUsage = "usage: brimlet export-levels [--authoring DIR] [--out FILE] [--last N] [--check]\n";

int exportCommand(const ExportDef& def, const fs::path& target, bool check) {
  // Every export writes the whole database to the log; keep that out of the terminal and show
  // only what went wrong.
  ExportOutcome result;
  {
    log::Capture capture;
    log::setStderr(false);
    result = exportLevels(def);
    log::setStderr(true);
    for (const log::Line& l : capture.lines())
      if (l.level != log::Level::Info) std::fprintf(stderr, "%s\n", l.text.c_str());
  }
  if (!result.ok) {
    std::fprintf(stderr, "export-levels: %s\n", result.error.c_str());
    return 1;
  }
  if (check) {
    // A file that cannot be read counts as different. The texts must match exactly, so a change in
    // spacing alone also fails the check.
    auto committed = files::readText(target);
    if (!committed || *committed != result.text) {
      std::printf("%s differs from a fresh export of the authoring scenes (run brimlet export-levels)\n",
                  target.string().c_str());
      return 1;
    }
    std::printf("%s equals a fresh export of %d levels\n", target.string().c_str(), result.levels);
    return 0;
  }
  if (!files::writeText(target, result.text)) {
    std::fprintf(stderr, "export-levels: %s could not be written\n", target.string().c_str());
    return 1;
  }
  std::printf("exported %d levels to %s\n", result.levels, target.string().c_str());
  return 0;
}

struct ExportOptions {
  ExportDef def;
  std::string authoring, target;
  bool check = false;
};

}  // namespace

cli::Command exportLevelsCommand() {
  return {"export-levels", "rebuild the level database from the authoring scenes 1.json, 2.json ...", kExportUsage,
          [](CLI::App& app) -> cli::Action {
            // The options are written through references during the parse and read by the action
            // after this function has returned, so both share one object on the heap.
            auto o = std::make_shared<ExportOptions>();
            app.add_option("--authoring", o->authoring, "the folder of the authoring scenes")->type_name("DIR");
            app.add_option("--out", o->target, "the database file to write")->type_name("FILE");
            // 0 is refused here; in exportLevels it means that the scenes in the folder are
            // counted.
            cli::addInt(app, "--last", o->def.last, 1, 1000000, "the last scene to export (default: the last of 1.json, 2.json ... in the folder)");
            app.add_flag("--check", o->check, "compares the file with a fresh export instead of writing it");
            return [o] {
              if (!o->authoring.empty()) o->def.authoring = o->authoring;
              fs::path target = o->target.empty() ? LevelReferences::defaultDatabaseFile() : fs::path(o->target);
              return exportCommand(o->def, target, o->check);
            };
          }};
}

int runExportLevelsCommand(const std::vector<std::string>& args) {
  return cli::runCommand(exportLevelsCommand(), args);
}

}  // namespace brim
