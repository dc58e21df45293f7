// The authoring exporter: reads a hand-laid level back from its authoring scene and appends it to
// the level database, then moves on to the next authoring scene.
//
// `LoadLevelDataToJsonObject` reads the database file (missing or broken: a new, empty database,
// the broken text kept beside it as ".bak"), makes one `LevelData` from the entities' transforms
// (each placed object's kind, world position, own scale and rotation cut toward zero to whole
// degrees in 0 to 359; the glass's and the tap's world positions; the tap's direction from its
// rotation; the hint polyline's points as it stores them), appends it, writes the whole document
// to the log and hands it to `SaveData`. `SaveData` writes the file and, unless the scene is the
// last one (`lastScene`, "50" unless the chain says otherwise), loads the scene named by the next
// decimal number. Exporting a scene twice appends it twice.
//
// The file is the project's built-in resource (assets/Resources/AllLevel_Databse.json), so each
// export sees the levels the previous ones appended.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "level_data/level_records.h"
#include "platform/scene.h"

namespace brim {

/// Name of the last authoring scene of the classic chain; exporting it loads no further scene.
inline constexpr const char* kLastAuthoringScene = "50";
/// Log line when the database file is missing and the export starts a new one.
inline constexpr const char* kExportNewDatabaseLog =
    "LevelReferences: no level database yet; starting a new one";
/// Log line (prefix) when the database file does not parse and the export starts a new one.
inline constexpr const char* kExportBrokenDatabaseLog =
    "LevelReferences: the level database does not parse; starting a new one (the old text is kept "
    "as AllLevel_Databse.json.bak): ";
/// Log line (prefix) when the active scene's name is no level number.
inline constexpr const char* kExportBadSceneNameLog =
    "LevelReferences: the scene name is not a level number; no next scene is loaded: ";

/// One placed object of an authoring scene.
struct ObjectRef {
  TypeOfObj objType = TypeOfObj::Triangle_N;  ///< the kind, as the author declares it
  Ref<Entity> thisObject;                     ///< the placed object
};

/// The exporter of one authoring scene.
class LevelReferences : public Component {
 public:
  /// The tap.
  Ref<Entity> tapRef;
  /// The glass.
  Ref<Entity> glassRef;
  /// The hint line: an entity with a LineRenderer whose points are the hint.
  Ref<Entity> hintRef;
  /// Every placed object, in the order they are stored.
  std::vector<ObjectRef> allPlacedObjects;
  /// Scratch record of the object being read.
  BaseObject baseObjectRef;
  /// The database file read and written; the built-in resource by default.
  std::filesystem::path databaseFile = defaultDatabaseFile();
  /// Export in the start step (the export command sets it; an author may call the export instead).
  bool exportOnStart = false;
  /// The scene whose export ends the chain (a game with more levels registers more scenes).
  std::string lastScene = kLastAuthoringScene;

  /// Start step: the export, when `exportOnStart`.
  void start() override;

  /// Reads the layout, appends it to the database and saves.
  void LoadLevelDataToJsonObject();
  /// Writes the database text and moves on to the next authoring scene.
  void SaveData(const std::string& str);

  /// The level this scene holds, read from the entities' transforms.
  LevelData readLayout();

  /// assets/Resources/AllLevel_Databse.json under the packaged assets folder.
  static std::filesystem::path defaultDatabaseFile();

 private:
  AllLevelData readDatabase() const;
};

/// A rotation in degrees folded into 0 (inclusive) to 360 (exclusive).
float normalizedDegrees(float degrees);
/// The stored `rot` of an object turned by `degrees`: folded into 0 to 360, cut toward zero.
float storedRotation(float degrees);
/// The DirectionOfTap value of a tap turned by `degrees` (folded into 0 to 360 first): 225 to 315
/// inclusive Left; below 45 Down; 45 to 135 inclusive Right; otherwise Down.
int tapDirectionFor(float degrees);

}  // namespace brim
