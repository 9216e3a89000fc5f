# The time from a change of the Light slider to the painted preview on a
# 24-megapixel document (6000 x 4000), in the real module under wine and
# Xvfb. Prints the figures; sets no limit.
#
#   make bench_dialog [DIALOG_BENCH_SIZE=WxH] [DIALOG_BENCH_CHANGES=N]
#
# With KELVORIN_DPI=n in the environment (96, 120, 144, 192) the dialog runs
# at that display scale in a prefix of its own, its preview as large as its
# control.
if(NOT WIN32)
  return()
endif()
set(DIALOG_BENCH_SIZE 6000x4000 CACHE STRING "Document size of the dialog benchmark")
set(DIALOG_BENCH_CHANGES 50 CACHE STRING "Slider changes timed by the dialog benchmark")
add_custom_target(bench_dialog
  COMMAND xvfb-run -a -s "-screen 0 1280x1024x24" sh -c
          "'${CMAKE_BINARY_DIR}/wine-run.sh' wineboot -i >/dev/null 2>&1 && '${CMAKE_BINARY_DIR}/wine-run.sh' '$<TARGET_FILE:testhost>' --module '$<TARGET_FILE:Kelvorin>' --quiet --generate ${DIALOG_BENCH_SIZE} --dialog 'bench-slider=${DIALOG_BENCH_CHANGES}$<SEMICOLON>cancel'"
  DEPENDS Kelvorin testhost
  USES_TERMINAL VERBATIM)
