# cmake -DSOURCE_DIR=DIR -P check-layers.cmake: the layers' include check on
# the sources in DIR, as the configuration runs it on src/.
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/layers.cmake)
garvo_check_layer_includes("${SOURCE_DIR}")
