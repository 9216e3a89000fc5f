# Fault sweeps on the real module under wine. One test host process puts a
# fault at every allocation, every advanceState call or every abort test that
# a whole run makes, one run per fault, and checks each run: the expected
# result word, every block given back, and a document untouched before the
# write pass and completely written whenever the result is 0
# (tools/testhost/FaultSweep.h). The dialog is confirmed or cancelled in
# every run that reaches it.
if(NOT WIN32)
  return()
endif()

function(kelvorin_fault_test name)
  add_test(NAME ${name}
           COMMAND ${CMAKE_BINARY_DIR}/wine-run.sh $<TARGET_FILE:testhost>
                   --module $<TARGET_FILE:Kelvorin> ${ARGN})
  set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED wine TIMEOUT 300
                                          LABELS "e2e;faults")
  kelvorin_screen_test(${name})
endfunction()

# 150 x 100 pixels in 64 x 64 tiles: 6 tiles a plane, 36 advanceState calls
# and 12 abort tests in the read and write passes, and 32 more in the full
# run after OK (Light 8 Dark 8: one at each 1/32 of its work). The host's own code for a failed advanceState.
set(FAULT_DOCUMENT --generate 150x100 --tile 64x64 --row-padding 5 --fail-advance 0:-30000)
foreach(dialog ok cancel)
  foreach(kind refuse-alloc fail-advance cancel)
    kelvorin_fault_test(fault_sweep_${kind}_dialog_${dialog} ${FAULT_DOCUMENT}
                        --dialog ${dialog} --sweep ${kind})
  endforeach()
endforeach()
# A selection with the 16-bit fields and tiles that do not divide it.
kelvorin_fault_test(fault_sweep_fail-advance_selection_16bit --generate 150x100 --no-big
                    --filter-rect 10,20,90,140 --tile 37x50 --row-padding 3
                    --fail-advance 0:-1 --dialog ok --sweep fail-advance)

if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  # 12000 x 12000 pixels (144 MP): documentBuffer's 576 MB beside the host's
  # document fit the 32-bit process, and nothing else of the document's size
  # is made: the dialog opens over it, and Cancel leaves the document as it
  # was.
  kelvorin_fault_test(memory_144mp_document_opens_the_dialog --generate 12000x12000
                      --tile 1024x1024 --dialog cancel --expect-unchanged)
  # 16000 x 16000 (256 MP): documentBuffer's 1 GB does not fit beside the
  # host's. The real refusal comes back as memFullErr with every block
  # returned, before any dialog and without a change to the document.
  kelvorin_fault_test(memory_document_beyond_address_space_32 --generate 16000x16000
                      --tile 1024x1024 --dialog no-dialog --expect-result -108 --expect-unchanged)
endif()
