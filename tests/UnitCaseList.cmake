# Checks that a GoogleTest binary has exactly the cases in a list (cmake -P).
#   -DCASES=file      one Suite.Case a line
#   -- command...     runs the binary; --gtest_list_tests is added
cmake_minimum_required(VERSION 3.20)

set(command)
set(seen_separator FALSE)
foreach(i RANGE 1 ${CMAKE_ARGC})
  if(seen_separator AND DEFINED CMAKE_ARGV${i})
    list(APPEND command "${CMAKE_ARGV${i}}")
  elseif("${CMAKE_ARGV${i}}" STREQUAL "--")
    set(seen_separator TRUE)
  endif()
endforeach()

execute_process(COMMAND ${command} --gtest_list_tests OUTPUT_VARIABLE output
                RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "listing the cases failed (${result})")
endif()

# "Suite." on a line of its own, then "  Case" for each of its cases.
string(REPLACE "\r" "" output "${output}")
string(REPLACE "\n" ";" lines "${output}")
set(listed)
set(suite "")
foreach(line IN LISTS lines)
  if(line MATCHES "^([A-Za-z0-9_/]+)\\.$")
    set(suite "${CMAKE_MATCH_1}")
  elseif(line MATCHES "^  ([A-Za-z0-9_/]+)")
    list(APPEND listed "${suite}.${CMAKE_MATCH_1}")
  endif()
endforeach()

file(STRINGS "${CASES}" expected)
list(SORT listed)
list(SORT expected)
if(NOT listed STREQUAL expected)
  set(missing ${listed})
  list(REMOVE_ITEM missing ${expected})
  set(extra ${expected})
  list(REMOVE_ITEM extra ${listed})
  message(FATAL_ERROR "the cases read from the sources are not the binary's:\n"
                      "  in the binary only: ${missing}\n  in the sources only: ${extra}")
endif()
list(LENGTH listed count)
message(STATUS "${count} cases, as read from the sources")
