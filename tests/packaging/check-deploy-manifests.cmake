# cmake -DMANIFESTS="a.json;b.json" -P check-deploy-manifests.cmake
# Each manifest parses as JSON, names its kind, and every member name reads as
# a plain name once decoded (some keys are written with JSON escapes).

# Walks an object or an array: an object's members by name, an array's
# elements by index.
function(check_names json path)
  string(JSON type TYPE "${json}")
  string(JSON count LENGTH "${json}")
  if(count EQUAL 0)
    return()
  endif()
  math(EXPR last "${count} - 1")
  foreach(index RANGE 0 ${last})
    set(key ${index})
    if(type STREQUAL "OBJECT")
      string(JSON key MEMBER "${json}" ${index})
      if(NOT key MATCHES "^[A-Za-z][A-Za-z0-9./-]*$")
        message(FATAL_ERROR "${path}: member name '${key}' is not a plain name")
      endif()
    endif()
    string(JSON childType TYPE "${json}" "${key}")
    if(childType MATCHES "^(OBJECT|ARRAY)$")
      string(JSON child GET "${json}" "${key}")
      check_names("${child}" "${path}/${key}")
    endif()
  endforeach()
endfunction()

foreach(manifest ${MANIFESTS})
  file(READ "${manifest}" json)
  string(JSON kind ERROR_VARIABLE error GET "${json}" kind)
  if(error)
    message(FATAL_ERROR "${manifest}: ${error}")
  endif()
  check_names("${json}" "${manifest}")
  message(STATUS "${manifest}: ${kind}, parsed")
endforeach()
