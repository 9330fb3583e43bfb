# Configures the project in a fresh directory with one application origin and checks that the
# configure step fails with the expected message.
#   cmake -DSOURCE=<project> -DWORK=<dir> -DORIGIN=<origin> -DEXPECT=<text> -P configure_refuses.cmake
file(REMOVE_RECURSE "${WORK}")
execute_process(COMMAND "${CMAKE_COMMAND}" -S "${SOURCE}" -B "${WORK}" "-DDORVATAK_APP_ORIGIN=${ORIGIN}"
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
file(REMOVE_RECURSE "${WORK}")
string(REGEX REPLACE "[ \n]+" " " said "${out}${err}")
if(status EQUAL 0)
  message(FATAL_ERROR "the configure step accepted \"${ORIGIN}\"")
endif()
string(FIND "${said}" "${EXPECT}" at)
if(at EQUAL -1)
  message(FATAL_ERROR "the configure step refused \"${ORIGIN}\" without saying \"${EXPECT}\":\n${said}")
endif()
