# Sanitizers apply to the whole build so that every object shares one runtime.
if(ZENTROFA_SANITIZE)
  string(REPLACE ";" "," _zentrofa_sanitizers "${ZENTROFA_SANITIZE}")
  add_compile_options(-fsanitize=${_zentrofa_sanitizers} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=${_zentrofa_sanitizers})
endif()

# The libraries carry libFuzzer's coverage hooks without its main; only the
# fuzz targets link the fuzzer itself.
if(ZENTROFA_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "ZENTROFA_FUZZ needs clang (the fuzz preset uses clang++-14)")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
    -fno-sanitize-recover=all
    -fsanitize-coverage-ignorelist=${PROJECT_SOURCE_DIR}/fuzz/coverage-ignore.txt)
  add_link_options(-fsanitize=address,undefined)
endif()
