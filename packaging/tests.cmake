# Checks of what the installation and the package put on a desktop, as ctest entries:
# the validators of freedesktop.org and AppStream, a staged install (the end-to-end cases of
# tests/e2e/test_install.py start the program from it), and lintian on the Debian package.
set(DORVATAK_STAGE_DIR "${PROJECT_BINARY_DIR}/stage")
set(DORVATAK_DEB_DIR "${PROJECT_BINARY_DIR}/deb")
find_program(DORVATAK_DESKTOP_FILE_VALIDATE desktop-file-validate REQUIRED)
find_program(DORVATAK_APPSTREAMCLI appstreamcli REQUIRED)
find_program(DORVATAK_LINTIAN lintian REQUIRED)

add_test(NAME packaging.desktop_entry_is_valid
    COMMAND "${DORVATAK_DESKTOP_FILE_VALIDATE}" "${CMAKE_CURRENT_SOURCE_DIR}/${DORVATAK_BUNDLE_ID}.desktop")
add_test(NAME packaging.metainfo_is_valid
    COMMAND "${DORVATAK_APPSTREAMCLI}" validate --no-net --explain
            "${DORVATAK_PACKAGING_OUT}/${DORVATAK_BUNDLE_ID}.metainfo.xml")

add_test(NAME packaging.staged_install
    COMMAND "${CMAKE_COMMAND}" -DBUILD_DIR=${PROJECT_BINARY_DIR} -DSTAGE_DIR=${DORVATAK_STAGE_DIR}
            -P "${CMAKE_CURRENT_SOURCE_DIR}/stage_install.cmake")
set_tests_properties(packaging.staged_install PROPERTIES FIXTURES_SETUP dorvatak_stage)
# The installed tree as a software centre reads it: the metadata, the desktop entry it
# launches and the icon that the entry names.
add_test(NAME packaging.installed_tree_is_valid
    COMMAND "${DORVATAK_APPSTREAMCLI}" validate-tree --no-net --explain "${DORVATAK_STAGE_DIR}")
set_tests_properties(packaging.installed_tree_is_valid PROPERTIES FIXTURES_REQUIRED dorvatak_stage)

add_test(NAME packaging.debian_package
    COMMAND "${CMAKE_CURRENT_SOURCE_DIR}/build_package.sh" "${PROJECT_BINARY_DIR}" "${DORVATAK_DEB_DIR}")
set_tests_properties(packaging.debian_package PROPERTIES FIXTURES_SETUP dorvatak_deb TIMEOUT 300)
execute_process(COMMAND dpkg --print-architecture OUTPUT_VARIABLE DORVATAK_DEB_ARCH
    OUTPUT_STRIP_TRAILING_WHITESPACE)
# Errors fail the test; every other tag is printed, so that the remaining ones are on record.
add_test(NAME packaging.lintian
    COMMAND "${DORVATAK_LINTIAN}" --fail-on error --display-info --tag-display-limit 0
            "${DORVATAK_DEB_DIR}/dorvatak_${PROJECT_VERSION}_${DORVATAK_DEB_ARCH}.deb")
set_tests_properties(packaging.lintian PROPERTIES FIXTURES_REQUIRED dorvatak_deb TIMEOUT 300)
set_tests_properties(packaging.desktop_entry_is_valid packaging.metainfo_is_valid packaging.staged_install
    packaging.installed_tree_is_valid packaging.debian_package packaging.lintian PROPERTIES LABELS packaging)
