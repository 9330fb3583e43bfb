# Every file of web-shell/ becomes one entry of the embedded page set: compressed with
# Brotli at build time, put into read-only data, and listed in a generated table.
file(GLOB_RECURSE DORVATAK_WEB_SHELL_FILES CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/web-shell/*")
set(DORVATAK_PAGE_DECLARATIONS "")
set(DORVATAK_PAGE_ENTRIES "")
foreach(page IN LISTS DORVATAK_WEB_SHELL_FILES)
  file(RELATIVE_PATH key "${PROJECT_SOURCE_DIR}/web-shell" "${page}")
  string(MAKE_C_IDENTIFIER "${key}" ident)
  set(symbol "dorvatak_page_${ident}_br")
  set(compressed "${CMAKE_CURRENT_BINARY_DIR}/generated/pages/${key}.br")
  add_custom_command(OUTPUT "${compressed}"
      COMMAND "${CMAKE_COMMAND}" -E make_directory "${CMAKE_CURRENT_BINARY_DIR}/generated/pages"
      COMMAND dorvatak_compress_page "${page}" "${compressed}"
      DEPENDS dorvatak_compress_page "${page}"
      COMMENT "Compressing web-shell/${key}")
  list(APPEND DORVATAK_COMPRESSED_PAGES "${compressed}")
  dorvatak_embed(dorvatak_lib ${symbol} "${compressed}")
  string(APPEND DORVATAK_PAGE_DECLARATIONS "DORVATAK_DECLARE_BLOB(${symbol})\n")
  string(APPEND DORVATAK_PAGE_ENTRIES "        {\"/${key}\", DORVATAK_BLOB(${symbol})},\n")
endforeach()
add_custom_target(dorvatak_compressed_pages DEPENDS ${DORVATAK_COMPRESSED_PAGES})
add_dependencies(dorvatak_lib dorvatak_compressed_pages)
configure_file("${CMAKE_CURRENT_LIST_DIR}/embedded_page_set.cpp.in"
    "${CMAKE_CURRENT_BINARY_DIR}/generated/embedded_page_set.cpp" @ONLY)
target_sources(dorvatak_lib PRIVATE "${CMAKE_CURRENT_BINARY_DIR}/generated/embedded_page_set.cpp")
