# Long runs of the real module under wine: 100 load, Start, unload cycles in
# one host process, and 1,000 preview refreshes in one open dialog. No host
# block may be outstanding after a run, and neither the process's GDI and
# USER objects nor its memory may grow (tools/testhost/ResourceWatch.h).
if(NOT WIN32)
  return()
endif()

set(SOAK_SAMPLE ${CMAKE_SOURCE_DIR}/samples/coffee-1000x700.png)
set(SOAK_OUT ${CMAKE_BINARY_DIR}/soak-e2e)
file(MAKE_DIRECTORY ${SOAK_OUT})

# Wine itself keeps about 22 KB for each cycle whatever the module does:
# loading and unloading any DLL built by this toolchain (4.5 KB), a line
# appended to the load log (at most about 1.8 KB, one per loader
# notification), and creating a dialog with these controls (about 5 KB).
# The slack takes 100 cycles of that; a buffer of the document's size left
# behind by each run would pass it within a few cycles.
# 64-bit wine keeps about 75 KB a cycle for the same steps (measured), so its
# slack is larger; the module's own blocks are counted by the host either way.
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(SOAK_CYCLE_SLACK 10485760)
else()
  set(SOAK_CYCLE_SLACK 3145728)
endif()
add_test(NAME soak_100_cycles
         COMMAND ${CMAKE_BINARY_DIR}/wine-run.sh $<TARGET_FILE:testhost>
                 --module $<TARGET_FILE:Kelvorin> --generate 150x100 --dialog light=3$<SEMICOLON>ok
                 --cycles 100 --watch-resources --memory-slack ${SOAK_CYCLE_SLACK} --quiet)
# The longest test (about four minutes) starts first, also where ctest has
# no times of an earlier run.
set_tests_properties(soak_100_cycles PROPERTIES FIXTURES_REQUIRED wine TIMEOUT 900
                                                COST 1000 LABELS "e2e;soak")
kelvorin_screen_test(soak_100_cycles)

# The same with the full run on eight workers and method 2, whose workers
# take scratch blocks from the host: every block and every thread's traces
# are gone after each run. Blocks a cycle: the document and the preview's
# buffer; the previews' scratch (kept from one preview to the next, made
# again when one needs more: three times in this script); the full run's
# image copy and seven workers' scratch.
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(SOAK_WORKERS_SLACK 3145728)
else()
  set(SOAK_WORKERS_SLACK 1048576)
endif()
add_test(NAME soak_20_cycles_workers
         COMMAND ${CMAKE_BINARY_DIR}/wine-run.sh $<TARGET_FILE:testhost>
                 --module $<TARGET_FILE:Kelvorin> --generate 300x200
                 --dialog light=3$<SEMICOLON>method=2$<SEMICOLON>ok --expect-allocations 13
                 --cycles 20 --watch-resources --memory-slack ${SOAK_WORKERS_SLACK} --quiet)
set_tests_properties(soak_20_cycles_workers PROPERTIES FIXTURES_REQUIRED wine TIMEOUT 600
                                                       ENVIRONMENT KELVORIN_THREADS=8
                                                       LABELS "e2e;soak")
kelvorin_screen_test(soak_20_cycles_workers)

# 1,000 changes in one dialog, each refreshing the preview: the sliders and
# both scroll bars in turn. The preview on screen and the result of OK are
# still right afterwards.
set(steps input=${SOAK_SAMPLE})
foreach(i RANGE 1 125)
  list(APPEND steps light=5 hscroll=lineright dark=6 vscroll=linedown
                    light=6 hscroll=lineleft dark=5 vscroll=lineup)
endforeach()
list(APPEND steps check-preview reference=${SOAK_OUT}/previews-expected.png ok)
list(JOIN steps "$<SEMICOLON>" script)
add_test(NAME soak_1000_previews
         COMMAND ${CMAKE_BINARY_DIR}/wine-run.sh $<TARGET_FILE:testhost>
                 --module $<TARGET_FILE:Kelvorin> ${SOAK_SAMPLE} ${SOAK_OUT}/previews.png
                 --expect-image ${SOAK_OUT}/previews-expected.png --dialog ${script}
                 --watch-dialog --memory-slack 262144 --quiet
         WORKING_DIRECTORY ${SOAK_OUT})
set_tests_properties(soak_1000_previews PROPERTIES FIXTURES_REQUIRED wine TIMEOUT 600
                                                   LABELS "e2e;soak")
kelvorin_screen_test(soak_1000_previews)
