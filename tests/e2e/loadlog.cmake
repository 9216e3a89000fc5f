# The load log under wine, on its real path C:\LoadLogTextFormat.txt. Every
# test that loads the module appends to the log of its wine prefix, so these
# tests have a prefix of their own, where nothing else writes while they
# look. Each saves what stands at the path, sets up its case, runs a program
# that loads the module, checks the log and puts the saved state back; the
# lock keeps them from running at the same time.
if(NOT WIN32)
  return()
endif()

add_executable(module_loader ${CMAKE_CURRENT_LIST_DIR}/ModuleLoader.cpp)
target_link_libraries(module_loader PRIVATE comctl32)
target_include_directories(module_loader PRIVATE ${CMAKE_SOURCE_DIR})
target_compile_options(module_loader PRIVATE ${KELVORIN_WARNINGS})
target_link_options(module_loader PRIVATE -static-libgcc -static-libstdc++ -static)

set(KELVORIN_LOADLOG_PREFIX ${CMAKE_BINARY_DIR}/wineprefix-loadlog)
set(KELVORIN_LOAD_LOG ${KELVORIN_LOADLOG_PREFIX}/drive_c/LoadLogTextFormat.txt)
add_test(NAME loadlog_prefix
         COMMAND ${CMAKE_COMMAND} -E env WINEPREFIX=${KELVORIN_LOADLOG_PREFIX}
                 ${CMAKE_BINARY_DIR}/wine-run.sh wineboot -i)
set_tests_properties(loadlog_prefix PROPERTIES FIXTURES_SETUP loadlog_prefix
                                               RESOURCE_LOCK loadlog TIMEOUT 300)

set(KELVORIN_DISPLAY xvfb-run -a -s "-screen 0 1280x1024x24")

# kelvorin_loadlog_test(name PREPARE none|sentinel|directory EXPECT appended|unchanged
#                       [THREADS n] COMMAND program args...)
function(kelvorin_loadlog_test name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "PREPARE;EXPECT;THREADS" "COMMAND")
  if(NOT arg_THREADS)
    set(arg_THREADS 0)
  endif()
  add_test(NAME ${name}
           COMMAND ${CMAKE_COMMAND} -DPREFIX=${KELVORIN_LOADLOG_PREFIX}
                   -DLOG=${KELVORIN_LOAD_LOG} -DPREPARE=${arg_PREPARE}
                   -DEXPECT=${arg_EXPECT} -DTHREADS=${arg_THREADS}
                   -P ${CMAKE_CURRENT_LIST_DIR}/loadlog/LoadLogScenario.cmake --
                   ${KELVORIN_DISPLAY} ${CMAKE_BINARY_DIR}/wine-run.sh ${arg_COMMAND})
  set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED "wine;loadlog_prefix"
                                          RESOURCE_LOCK loadlog
                                          TIMEOUT 180 LABELS e2e)
endfunction()

# Loading, running the filter and unloading appends attach and detach lines
# behind what the log held. The trackbar class is withdrawn so that the
# dialog cannot open and the run ends by itself, as a failure.
kelvorin_loadlog_test(loadlog_run PREPARE sentinel EXPECT appended
                      COMMAND $<TARGET_FILE:testhost> --module $<TARGET_FILE:Kelvorin>
                              --generate 64x64 --unregister-trackbar --expect-result -30100
                              --quiet)
# A full run on workers: each worker thread adds its attach and detach lines,
# of the same forms as any other thread's. With n workers that is a pair for
# each of the n - 1 beside the calling thread, and one for the dialog
# driver's own thread.
foreach(threads 1 4)
  kelvorin_loadlog_test(loadlog_full_run_${threads}_workers PREPARE sentinel EXPECT appended
                        THREADS ${threads}
                        COMMAND $<TARGET_FILE:testhost> --module $<TARGET_FILE:Kelvorin>
                                --generate 300x200 --dialog ok --quiet)
  set_property(TEST loadlog_full_run_${threads}_workers APPEND PROPERTY
               ENVIRONMENT KELVORIN_THREADS=${threads})
endforeach()
# A log that does not exist yet is created.
kelvorin_loadlog_test(loadlog_created PREPARE none EXPECT appended
                      COMMAND $<TARGET_FILE:module_loader> $<TARGET_FILE:Kelvorin>)
# Threads started while the module is loaded give thread lines.
kelvorin_loadlog_test(loadlog_threads PREPARE sentinel EXPECT appended THREADS 3
                      COMMAND $<TARGET_FILE:module_loader> $<TARGET_FILE:Kelvorin> --threads 3)
# When the log cannot be opened, the module still loads and its dialog and
# banner still load from its resources; nothing is written.
kelvorin_loadlog_test(loadlog_path_is_a_folder PREPARE directory EXPECT unchanged
                      COMMAND $<TARGET_FILE:module_loader> $<TARGET_FILE:Kelvorin> --dialog
                              --threads 1)
kelvorin_loadlog_test(loadlog_held_without_sharing PREPARE sentinel EXPECT unchanged
                      COMMAND $<TARGET_FILE:module_loader> $<TARGET_FILE:Kelvorin> --dialog
                              --hold-log)
# Another opener that shares the log for reading and writing does not keep
# the module's lines out.
kelvorin_loadlog_test(loadlog_shared_with_another_opener PREPARE sentinel EXPECT appended
                      COMMAND $<TARGET_FILE:module_loader> $<TARGET_FILE:Kelvorin> --share-log)
