# cmake -DPROGRAM=PATH -DARGUMENTS=LIST -DSTATUS=N [-DEMULATOR=LIST]
#       -P run-program.cmake
# Runs a built program (through the emulator of a cross build) and fails
# unless it ends with exit status N: garvo-check's 1 says that it warned,
# which a build step that draws its warnings expects.
cmake_minimum_required(VERSION 3.25)
execute_process(COMMAND ${EMULATOR} ${PROGRAM} ${ARGUMENTS} RESULT_VARIABLE status OUTPUT_QUIET)
if(NOT status EQUAL STATUS)
  message(FATAL_ERROR "${PROGRAM} ${ARGUMENTS}: exit status ${status}, not ${STATUS}")
endif()
