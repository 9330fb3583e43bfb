# Configures the project in a fresh directory with one application origin and checks that the
# configure step fails with the expected message.
#   cmake -DSOURCE=<project> -DWORK=<dir> -DORIGIN=<origin> [-DTRUSTED=<origins>] -DEXPECT=<text>
#         -P configure_refuses.cmake
# With TRUSTED, the list of trusted origins is the one refused (ORIGIN is then a good one).
file(REMOVE_RECURSE "${WORK}")
set(trusted_argument "")
if(DEFINED TRUSTED)
  set(trusted_argument "-DDORVATAK_TRUSTED_ORIGINS=${TRUSTED}")
endif()
execute_process(COMMAND "${CMAKE_COMMAND}" -S "${SOURCE}" -B "${WORK}" "-DDORVATAK_APP_ORIGIN=${ORIGIN}"
    ${trusted_argument} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
file(REMOVE_RECURSE "${WORK}")
string(REGEX REPLACE "[ \n]+" " " said "${out}${err}")
if(status EQUAL 0)
  message(FATAL_ERROR "the configure step accepted \"${ORIGIN}\" (trusted: \"${TRUSTED}\")")
endif()
string(FIND "${said}" "${EXPECT}" at)
if(at EQUAL -1)
  message(FATAL_ERROR "the configure step refused \"${ORIGIN}\" without saying \"${EXPECT}\":\n${said}")
endif()
