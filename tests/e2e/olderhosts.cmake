# The real module under wine in hosts without a basic suite, played by the
# test host's older-host personality (tools/hostsim/HostSimulator.h): no
# basic suite, buffer procs of count 8, 5 or none (then the process heap), a
# handle suite that never frees, input data only for inRect requests,
# interleaved buffers with column bytes 0, requests served from plane 0,
# whole-image, capped, swapped or no tile hints, no bigDocumentData. Every
# run must also leave no host block, no process-heap block of the module and
# no handle behind.
if(NOT WIN32)
  return()
endif()

# A document wider and taller than 1024, so that the tile sizes the module
# picks itself (hint 0) and the capped hints make more than one tile.
add_test(NAME older_document_1300x1100
         COMMAND ${CMAKE_BINARY_DIR}/wine-run.sh $<TARGET_FILE:testimage> 1300x1100
                 ${DIALOG_OUT}/doc-1300x1100.png)
set_tests_properties(older_document_1300x1100 PROPERTIES FIXTURES_SETUP older_documents
                     FIXTURES_REQUIRED wine TIMEOUT 300 LABELS "e2e;older")
set(OLDER_DOC ${DIALOG_OUT}/doc-1300x1100.png)

# older_ok(name image light dark SELECTION T,L,B,R|none testhost-argument...):
# OK gives the reference passes' result on all three planes.
function(older_ok name image light dark)
  cmake_parse_arguments(PARSE_ARGV 4 T "" "SELECTION" "")
  set(expected ${DIALOG_OUT}/older-${name}-expected.png)
  set(select "")
  set(rect "")
  if(T_SELECTION)
    set(select selection=${T_SELECTION})
    set(rect --filter-rect ${T_SELECTION})
  endif()
  dialog_test(older_ok_${name}
              SCRIPT input=${image} ${select} light=${light} dark=${dark} reference=${expected} ok
              ARGS ${image} ${DIALOG_OUT}/older-${name}.png --older-host ${rect}
                   --expect-image ${expected} ${T_UNPARSED_ARGUMENTS})
  set_property(TEST dialog_older_ok_${name} APPEND PROPERTY FIXTURES_REQUIRED older_documents)
endfunction()

# Every kind of tile hint, each source of memory, a selection, four planes
# with B, G, R, A pixels and the protected-transparency case.
older_ok(whole_image_buffers ${PHOTO} 8 8)
older_ok(square_table_to_space ${OLDER_DOC} 12 3 --buffer-procs 5 --tile-kind square)
older_ok(swapped_process_heap ${OLDER_DOC} 3 12 --buffer-procs -1 --tile-kind swapped)
older_ok(no_tile_hint ${OLDER_DOC} 0 5 --tile-kind zero)
older_ok(short_table_process_heap ${CAT} 5 0 --buffer-procs 3 --tile-kind given --tile 100x64)
older_ok(bgra_four_planes ${PHOTO} 8 8 --bgra --planes 4 --layer-planes 4)
older_ok(protected_transparency ${CAT} 2 9 --bgra --planes 4 --filter-case 4
         --layer-planes 4 --out-column-bytes 3 --tile-kind square)
older_ok(selection ${PHOTO} 10 10 SELECTION 100,150,600,900 --tile-kind zero)
# A selection that reaches past the image: no request leaves the image, in a
# host that clips requests and in one that refuses them.
older_ok(selection_past_the_edge_clipped_heap ${OLDER_DOC} 6 6 SELECTION 1000,1200,1150,1400
         --buffer-procs -1 --clip --tile-kind given --tile 64x64)
older_ok(selection_past_the_edge_refused ${CAT} 7 2 SELECTION -20,300,250,500 --tile-kind square)
older_ok(copy_back_at_next_request ${PHOTO} 4 4 --copy-back-at-next-request
         --tile-kind given --tile 256x128)

# kelvorin_older_test(name DIALOG script testhost-argument...)
function(kelvorin_older_test name)
  cmake_parse_arguments(PARSE_ARGV 1 T "" "DIALOG" "")
  add_test(NAME ${name}
           COMMAND ${CMAKE_BINARY_DIR}/wine-run.sh $<TARGET_FILE:testhost>
                   --module $<TARGET_FILE:Kelvorin> --older-host --dialog ${T_DIALOG}
                   ${T_UNPARSED_ARGUMENTS})
  set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED wine TIMEOUT 120
                                          LABELS "e2e;older")
  kelvorin_screen_test(${name})
endfunction()

# Cancel, and a cancel during the read, leave the document as it was.
kelvorin_older_test(older_cancel_dialog DIALOG cancel ${PHOTO} --expect-image ${PHOTO})
kelvorin_older_test(older_cancel_during_read DIALOG no-dialog ${PHOTO} --tile-kind given
                    --tile 128x128 --cancel-at 3 --expect-result -128 --expect-image ${PHOTO})
# Neither a basic suite nor a way to read the document: a clear error.
kelvorin_older_test(older_no_advance_state DIALOG no-dialog ${PHOTO} --no-advance
                    --expect-result -30100 --expect-image ${PHOTO})
# Row bytes shorter than the rectangle's row, in either kind of host.
kelvorin_older_test(older_short_row_bytes DIALOG no-dialog ${PHOTO} --row-padding -1
                    --expect-result -30100 --expect-image ${PHOTO})
add_test(NAME transfer_short_row_bytes
         COMMAND ${CMAKE_BINARY_DIR}/wine-run.sh $<TARGET_FILE:testhost>
                 --module $<TARGET_FILE:Kelvorin> --dialog no-dialog ${PHOTO} --row-padding -3
                 --expect-result -30100 --expect-image ${PHOTO})
set_tests_properties(transfer_short_row_bytes PROPERTIES FIXTURES_REQUIRED wine TIMEOUT 120
                                                         LABELS e2e)
kelvorin_screen_test(transfer_short_row_bytes)

# Fault sweeps: a refused allocation at every step (of the buffer procs, or
# of the process heap), a host error at every advanceState and a cancel at
# every abort test, with the dialog confirmed or cancelled. 150 x 100 pixels
# in 64 x 64 tiles: 6 requests each way and one more at the end.
set(OLDER_FAULT_DOCUMENT --older-host --generate 150x100 --tile-kind given --tile 64x64
                         --fail-advance 0:-30000)
foreach(dialog ok cancel)
  foreach(kind refuse-alloc fail-advance cancel)
    kelvorin_fault_test(older_fault_sweep_${kind}_dialog_${dialog} ${OLDER_FAULT_DOCUMENT}
                        --dialog ${dialog} --sweep ${kind})
  endforeach()
  kelvorin_fault_test(older_fault_sweep_refuse-alloc_table_to_space_dialog_${dialog}
                      ${OLDER_FAULT_DOCUMENT} --buffer-procs 5 --dialog ${dialog}
                      --sweep refuse-alloc)
  kelvorin_fault_test(older_fault_sweep_refuse-alloc_process_heap_dialog_${dialog}
                      ${OLDER_FAULT_DOCUMENT} --buffer-procs -1 --dialog ${dialog}
                      --sweep refuse-alloc)
endforeach()
kelvorin_fault_test(older_fault_sweep_fail-advance_bgra_selection --older-host
                    --generate 150x100 --bgra --planes 4 --layer-planes 4
                    --filter-rect 10,20,90,140 --tile-kind zero --fail-advance 0:-1 --dialog ok
                    --sweep fail-advance)
