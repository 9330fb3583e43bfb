# Group names in URL patterns are JavaScript identifiers; ICU knows which code points those are.
pkg_check_modules(ICU_UC REQUIRED IMPORTED_TARGET icu-uc)
target_link_libraries(dorvatak_lib PRIVATE PkgConfig::ICU_UC)
