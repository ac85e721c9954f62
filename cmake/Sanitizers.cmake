# Sanitizers apply to the whole build so that every object shares one runtime.
if(ZENTROFA_SANITIZE)
  string(REPLACE ";" "," _zentrofa_sanitizers "${ZENTROFA_SANITIZE}")
  add_compile_options(-fsanitize=${_zentrofa_sanitizers} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=${_zentrofa_sanitizers})
endif()
