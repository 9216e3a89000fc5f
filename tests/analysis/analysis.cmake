# Static analysis of the module's sources (natively also the library's and the
# command's): clang-tidy with the checks of the
# committed .clang-tidy, natively on the portable sources and in the 32-bit
# Windows build on the Windows ones, and cppcheck on all of them natively.
# Any finding fails the test.
if(WIN32)
  set(analysed ${KELVORIN_HOST_WINDOWS} ${KELVORIN_DIALOG_WINDOWS})
else()
  set(analysed ${KELVORIN_HOST_PORTABLE} ${KELVORIN_IMAGING_PORTABLE} ${KELVORIN_RUN_PORTABLE}
               ${KELVORIN_DIALOG_PORTABLE} ${KELVORIN_ENTRY_PORTABLE})
endif()
list(TRANSFORM analysed PREPEND ${CMAKE_SOURCE_DIR}/)
# Natively, the library and the command too.
if(NOT WIN32)
  file(GLOB beside_module CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/library/*.cpp
       ${CMAKE_SOURCE_DIR}/command/*.cpp)
  list(APPEND analysed ${beside_module})
endif()

find_program(CLANG_TIDY_PROGRAM clang-tidy)
if(CLANG_TIDY_PROGRAM AND (NOT WIN32 OR CMAKE_SIZEOF_VOID_P EQUAL 4))
  set(tidy_arguments)
  if(WIN32)
    # clang reads the mingw-w64 sources as that target, with the C++ library
    # headers of the build's compiler; its own intrinsics headers stand in for
    # GCC's.
    get_filename_component(compiler ${CMAKE_CXX_COMPILER} NAME)
    string(REGEX REPLACE "-g\\+\\+.*$" "" target ${compiler})
    list(APPEND tidy_arguments --extra-arg=--target=${target})
    foreach(directory ${CMAKE_CXX_IMPLICIT_INCLUDE_DIRECTORIES})
      if(directory MATCHES "/c\\+\\+")
        list(APPEND tidy_arguments --extra-arg=-isystem${directory})
      endif()
    endforeach()
  endif()
  add_test(NAME analysis_clang_tidy
           COMMAND ${CLANG_TIDY_PROGRAM} -p ${CMAKE_BINARY_DIR} --quiet ${tidy_arguments}
                   ${analysed})
  set_tests_properties(analysis_clang_tidy PROPERTIES TIMEOUT 300 LABELS analysis)
endif()

find_program(CPPCHECK_PROGRAM cppcheck)
if(CPPCHECK_PROGRAM AND NOT WIN32)
  add_test(NAME analysis_cppcheck
           COMMAND ${CPPCHECK_PROGRAM} --quiet --std=c++17 --language=c++ -I ${CMAKE_SOURCE_DIR}
                   --enable=warning,performance,portability,style --inline-suppr
                   --suppressions-list=${CMAKE_CURRENT_LIST_DIR}/cppcheck-suppressions.txt
                   --error-exitcode=1 ${CMAKE_SOURCE_DIR}/host ${CMAKE_SOURCE_DIR}/imaging
                   ${CMAKE_SOURCE_DIR}/run ${CMAKE_SOURCE_DIR}/dialog ${CMAKE_SOURCE_DIR}/entry
                   ${CMAKE_SOURCE_DIR}/library ${CMAKE_SOURCE_DIR}/command)
  set_tests_properties(analysis_cppcheck PROPERTIES TIMEOUT 300 LABELS analysis)
endif()
