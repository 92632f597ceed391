# TRELVIO_FUZZ=ON builds the libFuzzer programs under fuzz/ (clang only).
# Everything is compiled with coverage feedback for the fuzzer and with
# AddressSanitizer and UndefinedBehaviorSanitizer, and any undefined
# behaviour stops the run, so the fuzzer reports it as a crash. Use a build
# folder of its own (scripts/fuzz uses build-fuzz).
if(TRELVIO_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "TRELVIO_FUZZ needs clang: configure with CC=clang CXX=clang++")
  endif()
  if(NOT TRELVIO_SANITIZE STREQUAL "")
    message(FATAL_ERROR "TRELVIO_FUZZ brings its own sanitizers; leave TRELVIO_SANITIZE empty")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined
    -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
