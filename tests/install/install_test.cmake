# Installs the build into a temporary prefix and uses it as a player would: the installed binary
# plays level 1 by its hint from an unrelated working folder (so it must find its assets from its
# own location), and the desktop entry and the AppStream metainfo pass their validators.
#
#   cmake -DBUILD_DIR=... -DWORK_DIR=... -P install_test.cmake
cmake_minimum_required(VERSION 3.22)

function(run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err
    WORKING_DIRECTORY "${WORK_DIR}/elsewhere")
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${what} failed (${rc}):\n${out}\n${err}")
  endif()
  set(out "${out}" PARENT_SCOPE)
endfunction()

set(prefix "${WORK_DIR}/prefix")
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}/elsewhere")
run("cmake --install" "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${prefix}")

foreach(f bin/brimlet share/brimlet/Resources/AllLevel_Databse.json
    share/applications/brimlet.desktop share/metainfo/org.brimlet.Brimlet.metainfo.xml
    share/icons/hicolor/48x48/apps/brimlet.png share/icons/hicolor/128x128/apps/brimlet.png
    share/icons/hicolor/256x256/apps/brimlet.png)
  if(NOT EXISTS "${prefix}/${f}")
    message(FATAL_ERROR "the install lacks ${f}")
  endif()
endforeach()

# The source tree and the build folder must not be where the assets come from: BRIMLET_ASSETS is
# cleared, and the level is played from a folder of its own.
set(ENV{BRIMLET_ASSETS} "")
set(ENV{BRIMLET_DATA_DIR} "${WORK_DIR}/data")
set(ENV{BRIMLET_CACHE_DIR} "${WORK_DIR}/cache")
set(ENV{BRIMLET_CONFIG_DIR} "${WORK_DIR}/config")
set(ENV{SDL_AUDIODRIVER} "dummy")
run("the installed brimlet play-level 1 --stroke hint" "${prefix}/bin/brimlet" play-level 1 --stroke hint)
if(NOT out MATCHES "\"outcome\":\"won\"")
  message(FATAL_ERROR "level 1 by its hint was not won by the installed game:\n${out}")
endif()

# And those assets were the prefix's, not the source tree's: without the installed database the
# same command finds no levels.
file(REMOVE "${prefix}/share/brimlet/Resources/AllLevel_Databse.json")
execute_process(COMMAND "${prefix}/bin/brimlet" play-level 1 --stroke hint RESULT_VARIABLE rc
  OUTPUT_VARIABLE out ERROR_VARIABLE err WORKING_DIRECTORY "${WORK_DIR}/elsewhere")
if(rc EQUAL 0 OR NOT err MATCHES "no playable levels")
  message(FATAL_ERROR "the installed game played level 1 without its installed database (${rc}):\n${out}\n${err}")
endif()

run("desktop-file-validate" desktop-file-validate "${prefix}/share/applications/brimlet.desktop")
run("appstreamcli validate" appstreamcli validate --no-net
  "${prefix}/share/metainfo/org.brimlet.Brimlet.metainfo.xml")
message(STATUS "installed into ${prefix}: level 1 won, desktop entry and metainfo valid")
