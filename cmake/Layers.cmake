# The layer table (cmake/layers.txt, also read by scripts/check-layers) and
# the rule that a layer's library never links a library of its own or a
# higher layer. trelvio_check_layers() runs once at the end of the configure
# step and stops it with an error naming the link that breaks the rule.
set(TRELVIO_LAYER_TABLE ${CMAKE_CURRENT_LIST_DIR}/layers.txt)

# TRELVIO_LAYERS: the layer names, bottom up. TRELVIO_LAYER_DIRS_<layer>: its
# folders under src/.
macro(trelvio_read_layers)
  file(STRINGS ${TRELVIO_LAYER_TABLE} _trelvio_layer_lines REGEX "^[^#]")
  set(TRELVIO_LAYERS)
  foreach(_trelvio_line IN LISTS _trelvio_layer_lines)
    string(STRIP "${_trelvio_line}" _trelvio_line)
    string(REGEX REPLACE "[ \t]+" ";" _trelvio_fields "${_trelvio_line}")
    list(LENGTH _trelvio_fields _trelvio_count)
    if(NOT _trelvio_count EQUAL 2)
      message(FATAL_ERROR "${TRELVIO_LAYER_TABLE}: expected \"folder layer\", got \"${_trelvio_line}\"")
    endif()
    list(GET _trelvio_fields 0 _trelvio_dir)
    list(GET _trelvio_fields 1 _trelvio_layer)
    if(NOT _trelvio_layer IN_LIST TRELVIO_LAYERS)
      list(APPEND TRELVIO_LAYERS ${_trelvio_layer})
      set(TRELVIO_LAYER_DIRS_${_trelvio_layer})
    endif()
    list(APPEND TRELVIO_LAYER_DIRS_${_trelvio_layer} ${_trelvio_dir})
  endforeach()
  set_property(GLOBAL PROPERTY TRELVIO_LAYERS ${TRELVIO_LAYERS})
  set_property(GLOBAL PROPERTY TRELVIO_LAYER_TABLE ${TRELVIO_LAYER_TABLE})
endmacro()

# Declares target as (part of) the given layer: its links are checked, and a
# lower layer may not link it.
function(trelvio_layer_target layer target)
  list(FIND TRELVIO_LAYERS ${layer} rank)
  if(rank LESS 0)
    message(FATAL_ERROR "No layer \"${layer}\" in ${TRELVIO_LAYER_TABLE}")
  endif()
  set_property(GLOBAL APPEND PROPERTY TRELVIO_LAYER_TARGETS ${target})
  set_property(GLOBAL PROPERTY TRELVIO_LAYER_RANK_${target} ${rank})
endfunction()

# A library that only bundles the libraries up to the given layer (for the
# tests, benchmarks and fuzz programs): a lower layer may not link it either.
function(trelvio_layer_bundle layer target)
  list(FIND TRELVIO_LAYERS ${layer} rank)
  if(rank LESS 0)
    message(FATAL_ERROR "No layer \"${layer}\" in ${TRELVIO_LAYER_TABLE}")
  endif()
  set_property(GLOBAL PROPERTY TRELVIO_LAYER_RANK_${target} ${rank})
endfunction()

function(trelvio_check_layers)
  # Deferred to the top directory, where the variables of src/ are not seen.
  get_property(TRELVIO_LAYERS GLOBAL PROPERTY TRELVIO_LAYERS)
  get_property(TRELVIO_LAYER_TABLE GLOBAL PROPERTY TRELVIO_LAYER_TABLE)
  get_property(targets GLOBAL PROPERTY TRELVIO_LAYER_TARGETS)
  set(broken)
  foreach(target IN LISTS targets)
    get_property(rank GLOBAL PROPERTY TRELVIO_LAYER_RANK_${target})
    list(GET TRELVIO_LAYERS ${rank} layer)
    get_target_property(links ${target} LINK_LIBRARIES)
    get_target_property(interface_links ${target} INTERFACE_LINK_LIBRARIES)
    foreach(link IN LISTS links interface_links)
      # target_link_libraries(PRIVATE) on a static library records $<LINK_ONLY:x>.
      string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" link "${link}")
      if(link STREQUAL target OR link MATCHES "NOTFOUND$")
        continue()
      endif()
      get_property(link_rank GLOBAL PROPERTY TRELVIO_LAYER_RANK_${link})
      if(NOT link_rank STREQUAL "" AND link_rank GREATER_EQUAL rank)
        list(GET TRELVIO_LAYERS ${link_rank} link_layer)
        list(APPEND broken "${target} (layer ${layer}) links ${link} (layer ${link_layer})")
      endif()
    endforeach()
  endforeach()
  if(broken)
    list(REMOVE_DUPLICATES broken)
    string(REPLACE ";" "\n  " broken "${broken}")
    message(FATAL_ERROR "A layer may link only the layers below it (${TRELVIO_LAYER_TABLE}):\n  ${broken}")
  endif()
endfunction()

# Runs the check when the whole project has been read (tests, benchmarks and
# fuzz programs included).
function(trelvio_check_layers_at_end)
  cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL trelvio_check_layers)
endfunction()
