# TRELVIO_SANITIZE=address builds everything with AddressSanitizer and
# UndefinedBehaviorSanitizer; TRELVIO_SANITIZE=thread with ThreadSanitizer.
if(TRELVIO_SANITIZE STREQUAL "address")
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
elseif(TRELVIO_SANITIZE STREQUAL "thread")
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
  # Every program links the clone() shim that keeps QProcess's vfork-like
  # children from corrupting the checker's state (see the file).
  add_library(trelvio_tsan_fork_shim OBJECT ${CMAKE_CURRENT_LIST_DIR}/TsanForkShim.c)
  target_link_libraries(trelvio_tsan_fork_shim PUBLIC ${CMAKE_DL_LIBS})
  link_libraries(trelvio_tsan_fork_shim)
elseif(NOT TRELVIO_SANITIZE STREQUAL "")
  message(FATAL_ERROR "TRELVIO_SANITIZE must be empty, 'address' or 'thread'")
endif()
