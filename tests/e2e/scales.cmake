# The parameters dialog at the display scales of 100, 125, 150 and 200 %:
# each test runs in a prefix of its own whose LogPixels is 96, 120, 144 or
# 192 (KELVORIN_DPI, see wine-run.sh). The preview covers its whole control
# one document pixel to one screen pixel, opened in the middle, scrolled to
# the top-left and dragged past the far corner; the banner fills its frame;
# OK and Cancel leave the right documents. At 144 and 192 the preview
# control changes size as on a screen of another scale (WM_DPICHANGED) and
# the preview follows it, smaller and larger again.
if(NOT WIN32)
  return()
endif()

set(SCALE_STEPS check-controls check-preview check-banner hdrag=start vdrag=start check-preview
                hdrag=end vdrag=end check-preview)
foreach(dpi 96 120 144 192)
  set(steps input=${PHOTO} report-layout ${SCALE_STEPS} light=12 dark=3 check-preview
            screenshot=${DIALOG_OUT}/dialog-${dpi}dpi.png)
  if(dpi EQUAL 144)
    list(APPEND steps rescale=192x177 check-controls check-preview hdrag=start check-preview)
  elseif(dpi EQUAL 192)
    list(APPEND steps rescale=256x221 check-controls check-preview vdrag=start check-preview
         rescale=384x339 check-controls check-preview)
  endif()
  if(dpi EQUAL 96 OR dpi EQUAL 144)
    set(expected ${DIALOG_OUT}/scale-${dpi}-expected.png)
    dialog_test(scale_${dpi}dpi SCRIPT ${steps} reference=${expected} ok
                ARGS ${PHOTO} ${DIALOG_OUT}/scale-${dpi}.png --expect-image ${expected})
  else()
    dialog_test(scale_${dpi}dpi SCRIPT ${steps} cancel ARGS ${PHOTO} --expect-image ${PHOTO})
  endif()
  set_property(TEST dialog_scale_${dpi}dpi APPEND PROPERTY ENVIRONMENT KELVORIN_DPI=${dpi})
endforeach()

# At 100 % (the tests' own prefixes) the banner is the bitmap itself
# whatever the metrics of the dialog's font, here as the module sees them 6 %
# and 12 % larger (--dialog-units-scale): the display's scale sets its size,
# not the frame's.
foreach(percent 106 112)
  dialog_test(banner_font_metrics_${percent} SCRIPT check-banner cancel
              ARGS ${PHOTO} --dialog-units-scale ${percent} --expect-image ${PHOTO})
endforeach()
# At 150 % the banner is scaled when the dialog opens; a refusal of the
# first or the last of the blocks that takes (the bitmap's pixels, the
# scaled pixels and the scaling's two tables) leaves the banner with the
# bitmap it had, and the run goes on: the previews, OK and the full run as
# without the refusal.
foreach(block 1 4)
  set(expected ${DIALOG_OUT}/banner-refused-${block}-expected.png)
  dialog_test(banner_refused_block_${block}
              SCRIPT input=${PHOTO} check-banner=own check-preview light=5 check-preview
                     reference=${expected} ok
              ARGS ${PHOTO} ${DIALOG_OUT}/banner-refused-${block}.png --expect-image ${expected}
                   --refuse-alloc-after-image ${block})
  set_property(TEST dialog_banner_refused_block_${block} APPEND PROPERTY ENVIRONMENT
               KELVORIN_DPI=144)
endforeach()
