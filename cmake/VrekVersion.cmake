# The version is set once, by the VREK_VERSION_* macros of the public header;
# the project version, the shared library's SONAME and the packages follow it.
function(vrek_read_version header out_var)
  file(STRINGS "${header}" lines REGEX "^#define VREK_VERSION_(MAJOR|MINOR|PATCH) +[0-9]+ *$")
  set(parts "")
  foreach(part MAJOR MINOR PATCH)
    if(NOT lines MATCHES "VREK_VERSION_${part} +([0-9]+)")
      message(FATAL_ERROR "${header}: no VREK_VERSION_${part} line")
    endif()
    list(APPEND parts ${CMAKE_MATCH_1})
  endforeach()
  list(JOIN parts "." version)
  set(${out_var} ${version} PARENT_SCOPE)
endfunction()
