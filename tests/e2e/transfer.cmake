# The real module under wine, driven by the test host: the document goes
# through the read and write passes unchanged, and host errors, cancels and
# refused memory come back as the result word with every block returned.
if(NOT WIN32)
  return()
endif()

set(KELVORIN_SAMPLE ${CMAKE_SOURCE_DIR}/samples/coffee-1000x700.png)

# kelvorin_host_test(name DIALOG script testhost-argument...): the dialog
# driver plays the script (cancel: the user cancels the dialog; no-dialog: the
# run must end before any dialog opens). Every test host opens windows, so
# each test has a screen to itself while it runs.
function(kelvorin_host_test name)
  cmake_parse_arguments(PARSE_ARGV 1 T "" "DIALOG" "")
  add_test(NAME ${name}
           COMMAND ${CMAKE_BINARY_DIR}/wine-run.sh $<TARGET_FILE:testhost>
                   --module $<TARGET_FILE:Kelvorin> --dialog ${T_DIALOG} ${T_UNPARSED_ARGUMENTS})
  set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED wine TIMEOUT 120 LABELS e2e)
  kelvorin_screen_test(${name})
endfunction()

foreach(tile 64x64 37x211 256x16 1000x700 1024x1024)
  kelvorin_host_test(transfer_identity_${tile} DIALOG cancel ${KELVORIN_SAMPLE}
                     --tile ${tile} --row-padding 13 --expect-image ${KELVORIN_SAMPLE})
endforeach()
kelvorin_host_test(transfer_identity_16bit_fields DIALOG cancel ${KELVORIN_SAMPLE}
                   --no-big --tile 100x30 --expect-image ${KELVORIN_SAMPLE})
kelvorin_host_test(transfer_identity_layer_case DIALOG cancel ${KELVORIN_SAMPLE}
                   --filter-case 5 --planes 4 --layer-planes 4 --expect-image ${KELVORIN_SAMPLE})

# Cancels and host errors in the read pass leave the document untouched.
kelvorin_host_test(transfer_cancel_first_row DIALOG no-dialog ${KELVORIN_SAMPLE} --cancel-at 1
                   --expect-result -128 --expect-image ${KELVORIN_SAMPLE})
kelvorin_host_test(transfer_cancel_later DIALOG no-dialog ${KELVORIN_SAMPLE} --cancel-at 20
                   --expect-result -128 --expect-image ${KELVORIN_SAMPLE})
kelvorin_host_test(transfer_host_error_first_tile DIALOG no-dialog ${KELVORIN_SAMPLE} --fail-advance 1:-30000
                   --expect-result -30000 --expect-image ${KELVORIN_SAMPLE})
kelvorin_host_test(transfer_host_error_write_pass DIALOG cancel ${KELVORIN_SAMPLE} --fail-advance 600:-1
                   --expect-result -1)
kelvorin_host_test(transfer_no_tile_size DIALOG no-dialog ${KELVORIN_SAMPLE} --tile 0x64
                   --expect-result -30100 --expect-image ${KELVORIN_SAMPLE})

# Refused memory before any dialog: the document block, then the preview's
# buffer. The blocks taken while the dialog is open (the previews' scratch,
# the full run's) are refused one by one by the fault sweeps
# (tests/e2e/faults.cmake).
foreach(n 1 2)
  kelvorin_host_test(memory_refused_${n} DIALOG no-dialog ${KELVORIN_SAMPLE} --refuse-alloc ${n}
                     --expect-result -108 --expect-image ${KELVORIN_SAMPLE})
endforeach()
# A host without a basic suite lends its buffer procs instead
# (tests/e2e/olderhosts.cmake has such hosts in full).
kelvorin_host_test(memory_no_suite DIALOG cancel ${KELVORIN_SAMPLE} --no-suite
                   --expect-image ${KELVORIN_SAMPLE})

# A document of 2^30 pixels needs a block of 2^32 bytes: the 32-bit module
# refuses it before asking for anything, the 64-bit one asks the host (here
# one with a byte less to give). Either way memFullErr, and the document is
# not written.
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  kelvorin_host_test(memory_huge_document DIALOG no-dialog ${KELVORIN_SAMPLE} --claim-size 32768x32768
                     --expect-result -108 --expect-allocations 0 --expect-image ${KELVORIN_SAMPLE})
else()
  kelvorin_host_test(memory_huge_document DIALOG no-dialog ${KELVORIN_SAMPLE} --claim-size 32768x32768
                     --alloc-limit 4294967295 --expect-result -108 --expect-allocations 1
                     --expect-image ${KELVORIN_SAMPLE})
endif()
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  # Just under 2^30 pixels with the 16-bit fields: the host cannot give 4 GB to
  # a 32-bit process, and the refusal comes back as memFullErr.
  kelvorin_host_test(memory_document_beyond_address_space DIALOG no-dialog ${KELVORIN_SAMPLE} --no-big
                     --claim-size 32767x32767 --expect-result -108 --expect-allocations 1
                     --expect-image ${KELVORIN_SAMPLE})
else()
  # A 64-bit host may give the 4 GB block; one with a byte less to spare
  # refuses the whole request, and the refusal comes back as memFullErr.
  kelvorin_host_test(memory_document_beyond_host_memory DIALOG no-dialog --generate 16x16 --no-big
                     --claim-size 32767x32767 --alloc-limit 4294705155 --expect-result -108)
endif()

# Hosts that grant another rectangle than the one asked for, with and
# without the basic suite. A larger grant in the write pass has only the
# request written: under a selection, OK gives the reference passes' result
# inside it and leaves every pixel outside it as it was. With 128 x 128
# tiles the read pass makes 72 requests with the suite, 24 without it.
set(grant_selection 100,150,600,900)
foreach(host suite older)
  set(personality --tile 128x128 --grant larger:73)
  if(host STREQUAL older)
    set(personality --older-host --tile-kind given --tile 128x128 --grant larger:25)
  endif()
  set(expected ${DIALOG_OUT}/grant-larger-${host}-expected.png)
  dialog_test(grant_larger_${host}
              SCRIPT input=${PHOTO} selection=${grant_selection} light=8 dark=8
                     reference=${expected} ok
              ARGS ${PHOTO} ${DIALOG_OUT}/grant-larger-${host}.png ${personality}
                   --filter-rect ${grant_selection} --expect-image ${expected})
endforeach()
# A grant that leaves out part of the request, in the read pass (no dialog)
# or in the write pass (the dialog cancelled, so the tiles written before
# are the document's own pixels): -30100, and the document keeps its pixels.
# With the suite, 64 x 64 tiles make 528 requests in each pass; without it,
# 256 x 256 tiles make 12.
foreach(grant shorter:1:read:suite shifted:600:write:suite empty:529:write:suite
              shorter:2:read:older shifted:15:write:older empty:13:write:older)
  string(REPLACE ":" ";" parts ${grant})
  list(GET parts 0 kind)
  list(GET parts 1 at)
  list(GET parts 2 pass)
  list(GET parts 3 host)
  set(personality --tile 64x64)
  if(host STREQUAL older)
    set(personality --older-host --tile-kind given --tile 256x256)
  endif()
  set(dialog no-dialog)
  if(pass STREQUAL write)
    set(dialog cancel)
  endif()
  kelvorin_host_test(transfer_grant_${kind}_${pass}_${host} DIALOG ${dialog} ${KELVORIN_SAMPLE}
                     ${personality} --grant ${kind}:${at} --expect-result -30100
                     --expect-image ${KELVORIN_SAMPLE})
endforeach()
