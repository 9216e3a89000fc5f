# The full run after OK under wine, in a host with the basic suite and in an
# older-style one, on one worker and on four: a long run (3000 x 2000,
# Light 32 Dark 32, method 2) whose progress reports must move as the work
# goes, and the same run with the abort test saying yes 60 ms in, which
# must end with userCanceledErr and the document exactly as it was. The
# test host prints the reports' spacing and how long Start took to return
# after the abort test said yes (figures, not assertions).
if(NOT WIN32)
  return()
endif()

set(FULL_RUN_DOCUMENT --generate 3000x2000 --dialog light=32$<SEMICOLON>dark=32$<SEMICOLON>method=2$<SEMICOLON>ok)

function(kelvorin_full_run_test name threads)
  add_test(NAME ${name}
           COMMAND ${CMAKE_BINARY_DIR}/wine-run.sh $<TARGET_FILE:testhost>
                   --module $<TARGET_FILE:Kelvorin> ${FULL_RUN_DOCUMENT} --check-progress ${ARGN})
  set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED wine TIMEOUT 120
                                          LABELS "e2e;fullrun"
                                          ENVIRONMENT KELVORIN_THREADS=${threads})
  kelvorin_screen_test(${name})
endfunction()

foreach(kind basic older)
  if(kind STREQUAL "older")
    set(host --older-host)
  else()
    set(host)
  endif()
  foreach(threads 1 4)
    kelvorin_full_run_test(full_run_progress_${kind}_${threads} ${threads} ${host})
    kelvorin_full_run_test(full_run_cancel_${kind}_${threads} ${threads} ${host}
                           --cancel-after 60 --expect-result -128 --expect-unchanged)
  endforeach()
endforeach()
