# The project's version, written in one place: KELVORIN_VERSION_MAJOR,
# _MINOR and _PATCH in library/kelvorin.h. Sets those three variables and
# KELVORIN_VERSION ("1.3.0"); as a script (cmake -P) prints KELVORIN_VERSION,
# for the tools that name files after it.
file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/../library/kelvorin.h kelvorin_version_lines
     REGEX "^#define KELVORIN_VERSION_(MAJOR|MINOR|PATCH) ")
foreach(part MAJOR MINOR PATCH)
  if(NOT kelvorin_version_lines MATCHES "KELVORIN_VERSION_${part} ([0-9]+)")
    message(FATAL_ERROR "library/kelvorin.h defines no KELVORIN_VERSION_${part}")
  endif()
  set(KELVORIN_VERSION_${part} ${CMAKE_MATCH_1})
endforeach()
set(KELVORIN_VERSION ${KELVORIN_VERSION_MAJOR}.${KELVORIN_VERSION_MINOR}.${KELVORIN_VERSION_PATCH})
if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  execute_process(COMMAND ${CMAKE_COMMAND} -E echo ${KELVORIN_VERSION})
endif()
