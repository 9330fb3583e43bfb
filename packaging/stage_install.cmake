# Installs a build into an empty staging root with the prefix /usr, as the package lays it
# out, and checks that every file a desktop looks for is there and nothing else is.
#
#   cmake -DBUILD_DIR=<build dir> -DSTAGE_DIR=<staging root> -P stage_install.cmake
foreach(variable BUILD_DIR STAGE_DIR)
  if(NOT ${variable})
    message(FATAL_ERROR "${variable} is not set")
  endif()
endforeach()

# A file left from an earlier install would hide one that this install no longer makes.
file(REMOVE_RECURSE "${STAGE_DIR}")
execute_process(
    COMMAND "${CMAKE_COMMAND}" -E env "DESTDIR=${STAGE_DIR}"
            "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix /usr
    RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed (${status})")
endif()

set(expected
    usr/bin/dorvatak
    usr/lib/dorvatak/dorvatak-shell
    usr/lib/dorvatak/web-extensions/libdorvatak-bridge.so
    usr/share/applications/com.dorvatak.app.desktop
    usr/share/metainfo/com.dorvatak.app.metainfo.xml
    usr/share/icons/hicolor/32x32/apps/com.dorvatak.app.png
    usr/share/icons/hicolor/128x128/apps/com.dorvatak.app.png
    usr/share/icons/hicolor/128x128@2/apps/com.dorvatak.app.png
    usr/share/man/man1/dorvatak.1.gz
    usr/share/doc/dorvatak/copyright
    usr/share/doc/dorvatak/changelog.gz)
file(GLOB_RECURSE installed RELATIVE "${STAGE_DIR}" "${STAGE_DIR}/*")
list(SORT installed)
list(SORT expected)
if(NOT installed STREQUAL expected)
  set(missing ${expected})
  list(REMOVE_ITEM missing ${installed})
  set(extra ${installed})
  list(REMOVE_ITEM extra ${expected})
  message(FATAL_ERROR "the staged tree differs from the package layout\n"
                      "  missing: ${missing}\n  unexpected: ${extra}")
endif()

message(STATUS "staged ${STAGE_DIR}: ${installed}")
