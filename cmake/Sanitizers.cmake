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
  set(_zentrofa_ignorelist ${PROJECT_SOURCE_DIR}/fuzz/coverage-ignore.txt)
  # The list's digest stands for its content in the compiler cache's key (the
  # option itself is left out of it, its path differing in every clone); a
  # change to the list configures the build again.
  file(MD5 ${_zentrofa_ignorelist} _zentrofa_ignorelist_md5)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_zentrofa_ignorelist})
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
    -fno-sanitize-recover=all -fsanitize-coverage-ignorelist=${_zentrofa_ignorelist}
    -DZENTROFA_COVERAGE_IGNORELIST_MD5=${_zentrofa_ignorelist_md5})
  add_link_options(-fsanitize=address,undefined)
endif()
