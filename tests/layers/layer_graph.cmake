# Checks that the build's own target graph keeps the layers in order: every brim_* library links
# only layers below it, and only brim_platform links the third-party libraries. The graph comes
# from `cmake --graphviz` on a fresh configure of the source tree (no tests, benchmarks or
# examples: a second or so).
#
#   cmake -DSOURCE_DIR=... -DWORK_DIR=... -P layer_graph.cmake
#
# Also scans each folder's #include "folder/..." lines against the same order, so a header-only
# use of a higher layer is caught too.
cmake_minimum_required(VERSION 3.22)

# What each library may link or include, beside itself.
set(may_brim_platform "")
set(may_brim_state brim_platform)
set(may_brim_level_data brim_platform brim_state)
set(may_brim_play ${may_brim_level_data} brim_level_data)
set(may_brim_progress ${may_brim_play} brim_play)
set(may_brim_ads ${may_brim_progress} brim_progress)
set(may_brim_rewards ${may_brim_ads} brim_ads)
set(may_brim_online ${may_brim_progress} brim_progress brim_ads)
set(may_brim_app ${may_brim_rewards} brim_rewards brim_online)
set(may_brim_tools ${may_brim_app} brim_app)
set(may_brimlet ${may_brim_tools} brim_tools)
set(layers brim_platform brim_state brim_level_data brim_play brim_progress brim_ads brim_rewards
  brim_online brim_app brim_tools)
set(folder_brim_platform src/platform)
set(folder_brim_state src/state)
set(folder_brim_level_data src/level_data)
set(folder_brim_play src/play)
set(folder_brim_progress src/progress)
set(folder_brim_ads src/ads)
set(folder_brim_rewards src/rewards)
set(folder_brim_online src/online)
set(folder_brim_app src/app)
set(folder_brim_tools tools)
# The third-party targets only the platform may link.
set(third_party_regex "^(PkgConfig::|nlohmann|/usr/)")

set(failures "")

# --- the target graph
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
execute_process(
  COMMAND "${CMAKE_COMMAND}" -S "${SOURCE_DIR}" -B "${WORK_DIR}" -DBRIMLET_TESTS=OFF
    -DBRIMLET_BENCH=OFF -DBRIMLET_EXAMPLES=OFF "--graphviz=${WORK_DIR}/layers.dot"
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "configure for the target graph failed:\n${out}\n${err}")
endif()
file(STRINGS "${WORK_DIR}/layers.dot" edges REGEX "// .* -> ")
set(seen 0)
foreach(line ${edges})
  if(NOT line MATCHES "// ([^ ]+) -> ([^ ]+)$")
    continue()
  endif()
  set(from "${CMAKE_MATCH_1}")
  set(to "${CMAKE_MATCH_2}")
  if(NOT DEFINED may_${from})
    continue()  # an outside target (tests, the libraries' own links)
  endif()
  math(EXPR seen "${seen} + 1")
  if(to MATCHES "${third_party_regex}")
    if(NOT from STREQUAL "brim_platform")
      list(APPEND failures "${from} links the third-party ${to} (only brim_platform may)")
    endif()
  elseif(to MATCHES "^brim_")
    list(FIND may_${from} "${to}" at)
    if(at EQUAL -1)
      list(APPEND failures "${from} links ${to}, which is not below it")
    endif()
  endif()
endforeach()
if(seen LESS 5)
  list(APPEND failures "the target graph shows only ${seen} links of the game's libraries")
endif()

# --- the includes of each folder
foreach(layer ${layers})
  set(dir "${SOURCE_DIR}/${folder_${layer}}")
  if(NOT IS_DIRECTORY "${dir}")
    continue()
  endif()
  if(layer STREQUAL "brim_tools")
    file(GLOB files "${dir}/*.cpp" "${dir}/*.h")
  else()
    file(GLOB_RECURSE files "${dir}/*.cpp" "${dir}/*.h")
  endif()
  list(FILTER files EXCLUDE REGEX "/src/app/main\\.cpp$")  # the brimlet binary, on top of all
  foreach(f ${files})
    file(STRINGS "${f}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[a-z_]+/")
    foreach(inc ${includes})
      string(REGEX REPLACE "^[^\"]*\"([a-z_]+)/.*$" "\\1" top "${inc}")
      set(used "")
      foreach(other ${layers})
        get_filename_component(name "${folder_${other}}" NAME)
        if(name STREQUAL top)
          set(used ${other})
        endif()
      endforeach()
      if(used STREQUAL "" OR used STREQUAL layer)
        continue()
      endif()
      list(FIND may_${layer} "${used}" at)
      if(at EQUAL -1)
        file(RELATIVE_PATH rel "${SOURCE_DIR}" "${f}")
        list(APPEND failures "${rel} (${layer}) includes ${inc}: ${used} is not below it")
      endif()
    endforeach()
  endforeach()
endforeach()

if(failures)
  list(JOIN failures "\n  " text)
  message(FATAL_ERROR "layer order broken:\n  ${text}")
endif()
message(STATUS "layers in order: ${seen} links of the game's libraries checked")
