# The parameters dialog of the real module under wine and Xvfb, worked by the
# test host's dialog driver (tools/testhost/DialogDriver.h): OK against the
# reference passes, the three ways to cancel, a dialog that cannot be
# created, the preview on screen after every change, the sliders and scroll
# bars, and the placement. Each test has a screen to itself while it runs
# (kelvorin_screen_test).
if(NOT WIN32)
  return()
endif()

# The driver checks the preview and the result of OK with the reference
# passes, and the legal notice with the module's text.
target_sources(testhost PRIVATE ${CMAKE_SOURCE_DIR}/tests/support/ReferencePasses.cpp)
target_link_libraries(testhost PRIVATE kelvorin_core)

# Test documents of given sizes, made once before the tests that read them.
add_executable(testimage ${CMAKE_SOURCE_DIR}/tools/testimage/TestImage.cpp
                         ${CMAKE_SOURCE_DIR}/tools/testhost/PngIo.cpp)
target_link_libraries(testimage PRIVATE hostsim)
target_include_directories(testimage SYSTEM PRIVATE /usr/include/stb)
target_link_options(testimage PRIVATE -static-libgcc -static-libstdc++ -static)

set(DIALOG_OUT ${CMAKE_BINARY_DIR}/dialog-e2e)
file(MAKE_DIRECTORY ${DIALOG_OUT})
set(PHOTO ${CMAKE_SOURCE_DIR}/samples/coffee-1000x700.png)
set(CAT ${CMAKE_SOURCE_DIR}/samples/chelsea.png)

foreach(size 100x60 193x250 250x250 40000x200 70000x64)
  add_test(NAME dialog_document_${size}
           COMMAND ${CMAKE_BINARY_DIR}/wine-run.sh $<TARGET_FILE:testimage> ${size}
                   ${DIALOG_OUT}/doc-${size}.png)
  set_tests_properties(dialog_document_${size} PROPERTIES FIXTURES_SETUP dialog_documents
                       FIXTURES_REQUIRED wine TIMEOUT 300 LABELS "e2e;dialog")
  set(DOC_${size} ${DIALOG_OUT}/doc-${size}.png)
endforeach()

# dialog_test(NAME SCRIPT step... ARGS testhost-argument...): the script's
# steps are joined with ';' only when the test is generated, so that CMake
# does not split them as a list.
function(dialog_test name)
  cmake_parse_arguments(PARSE_ARGV 1 T "" "" "SCRIPT;ARGS")
  list(JOIN T_SCRIPT "$<SEMICOLON>" script)
  add_test(NAME dialog_${name}
           COMMAND ${CMAKE_BINARY_DIR}/wine-run.sh $<TARGET_FILE:testhost>
                   --module $<TARGET_FILE:Kelvorin> --quiet --dialog ${script} ${T_ARGS}
           WORKING_DIRECTORY ${DIALOG_OUT})
  set_tests_properties(dialog_${name} PROPERTIES FIXTURES_REQUIRED "wine;dialog_documents"
                                                 TIMEOUT 300 LABELS "e2e;dialog")
  kelvorin_screen_test(dialog_${name})
endfunction()

# OK: the document equals the reference passes' result for Light and Dark
# with method 1, whatever the previews did before.
function(dialog_ok name image light dark)
  set(expected ${DIALOG_OUT}/${name}-expected.png)
  dialog_test(${name}
              SCRIPT input=${image} light=${light} dark=${dark} ${ARGN}
                     reference=${expected} ok
              ARGS ${image} ${DIALOG_OUT}/${name}.png --expect-image ${expected})
endfunction()
dialog_ok(ok_photo_defaults ${PHOTO} 8 8)
dialog_ok(ok_photo_odd_count ${PHOTO} 12 3)
dialog_ok(ok_cat_dark_only ${CAT} 0 5)
dialog_ok(ok_small_document_maximum ${DOC_100x60} 32 32)
dialog_ok(ok_narrow_document_one_light ${DOC_193x250} 1 0)
dialog_ok(ok_none ${CAT} 0 0)
dialog_ok(ok_after_previews_elsewhere ${PHOTO} 5 6
          method=2 hscroll=pageright vdrag=end hdrag=start method=1)

# The preview shown before OK is the crop of what OK gives, with method 2
# too: the preview's draws come first and it shows the run from where OK
# starts. Scrolled, and after method-2 previews elsewhere within a selection.
function(dialog_preview_is_the_result name x y)
  cmake_parse_arguments(PARSE_ARGV 3 T "" "" "SCRIPT;ARGS")
  set(captured ${DIALOG_OUT}/${name}-preview.png)
  dialog_test(${name}
              SCRIPT ${T_SCRIPT} hscroll=thumbposition:${x} vscroll=thumbposition:${y}
                     method=2 capture=${captured} ok
              ARGS ${T_ARGS} ${DIALOG_OUT}/${name}.png --expect-crop ${x},${y} ${captured})
endfunction()
dialog_preview_is_the_result(preview_method2_is_the_result 40 10
                             SCRIPT light=3 dark=2 ARGS ${PHOTO})
dialog_preview_is_the_result(preview_method2_after_previews_is_the_result 300 200
                             SCRIPT method=2 light=12 dark=5 hscroll=pageright vdrag=end
                                    method=1 dark=6
                             ARGS ${PHOTO} --filter-rect 5,20,690,990)

# The full run on worker threads: OK equals the reference with one worker
# and with one per processor, the number forced through KELVORIN_THREADS,
# and with the number the module chooses itself.
cmake_host_system_information(RESULT KELVORIN_PROCESSORS QUERY NUMBER_OF_LOGICAL_CORES)
foreach(threads 1 ${KELVORIN_PROCESSORS} automatic)
  dialog_ok(ok_threads_${threads}_defaults ${PHOTO} 8 8)
  dialog_ok(ok_threads_${threads}_odd_count ${CAT} 13 4)
  dialog_ok(ok_threads_${threads}_maximum ${PHOTO} 32 32)
  dialog_ok(ok_threads_${threads}_after_previews ${PHOTO} 3 6
            method=2 hdrag=end vscroll=pagedown method=1)
  if(NOT threads STREQUAL "automatic")
    foreach(name defaults odd_count maximum after_previews)
      set_property(TEST dialog_ok_threads_${threads}_${name} APPEND PROPERTY
                   ENVIRONMENT KELVORIN_THREADS=${threads})
    endforeach()
  endif()
endforeach()

# Cancel, Esc and the close box give the document back as it was read, after
# any previews. A dialog that cannot be created, here because the trackbar
# class is gone (wine would register it again by itself otherwise), fails
# the run with filterBadParameters and leaves the document untouched.
dialog_test(cancel_button SCRIPT light=20 dark=0 hscroll=lineright vdrag=end cancel
            ARGS ${PHOTO} --expect-image ${PHOTO})
dialog_test(cancel_esc SCRIPT method=2 vscroll=pagedown lightkey=end esc
            ARGS ${PHOTO} --expect-image ${PHOTO})
dialog_test(cancel_close_box SCRIPT darkkey=home hclick=forward-page close
            ARGS ${CAT} --expect-image ${CAT})
dialog_test(creation_fails_is_an_error SCRIPT no-dialog
            ARGS ${PHOTO} --unregister-trackbar --expect-result -30100
                 --expect-image ${PHOTO})

# The preview on screen after opening and after every slider change and
# scroll: the notifications as the platform sends them, and the mouse and
# keys on the controls themselves.
dialog_test(preview_follows_every_change
            SCRIPT input=${PHOTO} check-preview
                   light=12 check-preview dark=3 check-preview
                   lightkey=right check-preview darkkey=left check-preview
                   hscroll=lineright check-preview hscroll=pageleft check-preview
                   vscroll=linedown check-preview vscroll=pageup check-preview
                   hclick=forward-arrow check-preview vclick=back-arrow check-preview
                   hclick=forward-page check-preview vclick=back-page check-preview
                   hdrag=end check-preview vdrag=start check-preview hdrag=-40 check-preview
                   hscroll=thumbtrack:3 check-preview hscroll=thumbposition:100 check-preview
                   vscroll=thumbposition:500 check-preview hscroll=endscroll
                   light=0 dark=0 check-preview cancel
            ARGS ${PHOTO} --expect-image ${PHOTO})
# Documents no larger than the preview: black beyond their right and bottom
# edges, and no scroll code moves them.
dialog_test(preview_small_document
            SCRIPT input=${DOC_100x60} check-controls check-preview light=20 check-preview
                   hscroll=lineright hscroll=pageright hclick=forward-arrow vscroll=linedown
                   vscroll=thumbposition:7 hscroll=thumbposition:7 check-controls check-preview
                   cancel
            ARGS ${DOC_100x60} --expect-image ${DOC_100x60})
# Ranges of 1 and 58: the 16-pixel steps clamp at both ends.
dialog_test(preview_steps_clamp
            SCRIPT input=${DOC_193x250} check-controls check-preview
                   hscroll=lineright check-preview hscroll=lineright hscroll=lineleft
                   check-preview vscroll=linedown check-preview vscroll=pagedown check-preview
                   vscroll=lineup vscroll=lineup vscroll=lineup check-preview
                   vscroll=lineup check-preview cancel
            ARGS ${DOC_193x250} --expect-image ${DOC_193x250})
dialog_test(preview_drags_to_both_ends
            SCRIPT input=${DOC_250x250} hdrag=end check-preview vdrag=end check-preview
                   hdrag=start check-preview vdrag=start check-preview vdrag=+20 check-preview
                   cancel
            ARGS ${DOC_250x250} --expect-image ${DOC_250x250})

# The sliders' ranges, ticks and text boxes; slider values that do not
# change; the slider notifications leave the preview window where it is;
# the dialog placed over the host window.
dialog_test(controls_and_placement
            SCRIPT input=${PHOTO} check-controls check-placement
                   light=32 dark=0 check-controls lightkey=right darkkey=left light=32
                   check-controls light=40 dark=-3 check-controls
                   methodkey=right check-controls methodkey=end methodkey=home check-controls
                   cancel
            ARGS ${PHOTO} --expect-image ${PHOTO})

# Documents wider than 32,959 and 65,727 pixels scroll over their whole
# range: the thumb's position comes from the scroll bar, not the 16-bit word.
dialog_test(scroll_wide_document
            SCRIPT input=${DOC_40000x200} check-controls check-preview hdrag=end
                   check-preview hdrag=-10 check-preview hscroll=lineright check-preview
                   hdrag=start check-preview cancel
            ARGS ${DOC_40000x200} --expect-image ${DOC_40000x200})
dialog_test(scroll_beyond_sixteen_bits
            SCRIPT input=${DOC_70000x64} check-controls hdrag=end check-preview
                   hdrag=-20 check-preview cancel
            ARGS ${DOC_70000x64} --expect-image ${DOC_70000x64})

# The picture of the open dialog, the effect showing in its preview: the
# spoon on the sample photograph, method 2's painting-like texture.
dialog_test(screenshot
            SCRIPT input=${PHOTO} hscroll=thumbposition:500 vscroll=thumbposition:330
                   light=12 dark=12 check-preview method=2 screenshot=${DIALOG_OUT}/dialog.png
                   capture=${DIALOG_OUT}/preview.png ok
            ARGS ${PHOTO} ${DIALOG_OUT}/screenshot-result.png)
