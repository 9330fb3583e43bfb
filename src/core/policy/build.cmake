# The access policy is resolved from policy/ when the shell is built. The generator writes a
# temporary file that replaces the source only when its bytes changed, so an unchanged policy
# does not recompile anything.
file(GLOB DORVATAK_POLICY_FILES CONFIGURE_DEPENDS
    "${PROJECT_SOURCE_DIR}/policy/catalogues/*.json"
    "${PROJECT_SOURCE_DIR}/policy/definitions/*.json")
set(DORVATAK_RESOLVED_POLICY "${CMAKE_CURRENT_BINARY_DIR}/generated/policy/resolved_policy.cpp")
set(DORVATAK_RESOLVED_POLICY_STAMP "${CMAKE_CURRENT_BINARY_DIR}/generated/policy/resolved_policy.stamp")
add_custom_command(
    OUTPUT "${DORVATAK_RESOLVED_POLICY_STAMP}"
    BYPRODUCTS "${DORVATAK_RESOLVED_POLICY}"
    COMMAND "${CMAKE_COMMAND}" -E make_directory "${CMAKE_CURRENT_BINARY_DIR}/generated/policy"
    COMMAND dorvatak_resolve_policy "${PROJECT_SOURCE_DIR}/policy" "${DORVATAK_RESOLVED_POLICY}.tmp"
    COMMAND "${CMAKE_COMMAND}" -E copy_if_different "${DORVATAK_RESOLVED_POLICY}.tmp" "${DORVATAK_RESOLVED_POLICY}"
    COMMAND "${CMAKE_COMMAND}" -E remove "${DORVATAK_RESOLVED_POLICY}.tmp"
    COMMAND "${CMAKE_COMMAND}" -E touch "${DORVATAK_RESOLVED_POLICY_STAMP}"
    DEPENDS dorvatak_resolve_policy ${DORVATAK_POLICY_FILES}
    COMMENT "Resolving the access policy"
    VERBATIM)
add_custom_target(dorvatak_resolved_policy DEPENDS "${DORVATAK_RESOLVED_POLICY_STAMP}")
target_sources(dorvatak_lib PRIVATE "${DORVATAK_RESOLVED_POLICY}")
add_dependencies(dorvatak_lib dorvatak_resolved_policy)
