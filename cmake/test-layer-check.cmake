# cmake -DWORK_DIR=DIR -P test-layer-check.cmake: the layers' include check,
# tried on a file planted in each layer that includes each other layer's
# header: it must pass exactly where the layer may include that one, and
# name the file and the include where it may not.
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/layers.cmake)
set(failures "")
foreach(layer ${GARVO_LAYERS})
  foreach(included ${GARVO_LAYERS})
    set(tree "${WORK_DIR}/${layer}-includes-${included}")
    file(REMOVE_RECURSE "${tree}")
    file(WRITE "${tree}/${layer}/planted.cpp" "#include <string>\n#include \"${included}/planted.hpp\"\n")
    execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${tree} -P ${CMAKE_CURRENT_LIST_DIR}/check-layers.cmake
                    RESULT_VARIABLE status ERROR_VARIABLE said OUTPUT_QUIET)
    set(allowed ${layer} ${GARVO_LAYER_${layer}_BELOW})
    if(included IN_LIST allowed)
      if(NOT status EQUAL 0)
        string(APPEND failures "\n  ${layer}/ including ${included}/ was refused:\n${said}")
      endif()
    elseif(status EQUAL 0 OR NOT said MATCHES "${layer}/planted.cpp: #include \"${included}/planted.hpp\"")
      string(APPEND failures "\n  ${layer}/ including ${included}/ was not refused by name:\n${said}")
    endif()
  endforeach()
endforeach()
if(failures)
  message(FATAL_ERROR "The layers' include check is wrong:${failures}")
endif()
