# Assets of the configuration: the default window icon as raw pixels, and the certificate a
# test build trusts for the origin's host (an empty blob in a release build).
set(DORVATAK_ICON_RGBA "${CMAKE_CURRENT_BINARY_DIR}/generated/icon-32.rgba")
add_custom_command(OUTPUT "${DORVATAK_ICON_RGBA}"
    COMMAND dorvatak_icon_pixels "${PROJECT_SOURCE_DIR}/icons/32x32.png" "${DORVATAK_ICON_RGBA}" 32 32
    DEPENDS dorvatak_icon_pixels "${PROJECT_SOURCE_DIR}/icons/32x32.png"
    COMMENT "Extracting the default window icon's pixels")
add_custom_target(dorvatak_icon_rgba DEPENDS "${DORVATAK_ICON_RGBA}")
add_dependencies(dorvatak_lib dorvatak_icon_rgba)
dorvatak_embed(dorvatak_lib dorvatak_icon_32_rgba "${DORVATAK_ICON_RGBA}")

set(DORVATAK_CERT_COPY "${CMAKE_CURRENT_BINARY_DIR}/generated/test-cert.pem")
if(DORVATAK_TEST_CERT)
  configure_file("${DORVATAK_TEST_CERT}" "${DORVATAK_CERT_COPY}" COPYONLY)
else()
  file(CONFIGURE OUTPUT "${DORVATAK_CERT_COPY}" CONTENT "")
endif()
dorvatak_embed(dorvatak_lib dorvatak_test_cert_pem "${DORVATAK_CERT_COPY}")
