# The layers of src/, from the ground up, and what each may include: its own
# headers and those of the layers below it that it names. Each layer is a
# library of its own that links just those; an include that runs the other
# way stops the configuration.
set(GARVO_LAYERS host text convert table dump programs web)
set(GARVO_LAYER_host_BELOW "")
set(GARVO_LAYER_text_BELOW "")
set(GARVO_LAYER_convert_BELOW host text)
set(GARVO_LAYER_table_BELOW convert host text)
set(GARVO_LAYER_dump_BELOW convert host text)
set(GARVO_LAYER_programs_BELOW table dump convert host text)
set(GARVO_LAYER_web_BELOW programs table dump convert host text)

# Fails, naming the file and the include, where a file of a layer under
# `source_dir` includes a header of a layer it may not.
function(garvo_check_layer_includes source_dir)
  set(problems "")
  foreach(layer ${GARVO_LAYERS})
    set(allowed ${layer} ${GARVO_LAYER_${layer}_BELOW})
    file(GLOB files "${source_dir}/${layer}/*.cpp" "${source_dir}/${layer}/*.hpp")
    foreach(file ${files})
      file(STRINGS "${file}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^/\"]+/")
      foreach(include ${includes})
        string(REGEX REPLACE "^[^\"]*\"([^/\"]+)/.*" "\\1" included_layer "${include}")
        if(NOT included_layer IN_LIST allowed)
          file(RELATIVE_PATH shown "${source_dir}" "${file}")
          string(STRIP "${include}" include)
          list(JOIN allowed ", " allowed_words)
          string(APPEND problems "\n  ${shown}: ${include}: ${layer}/ may include only ${allowed_words}")
        endif()
      endforeach()
    endforeach()
  endforeach()
  if(problems)
    message(FATAL_ERROR "An include runs against the layers:${problems}")
  endif()
endfunction()
