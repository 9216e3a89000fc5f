# The morvane command against the module: the same bytes through the test
# host under wine (tests/e2e/morvane-same-bytes.sh). The command is native,
# so the Windows build is told where it is: tools/test.sh builds it first
# and passes KELVORIN_MORVANE.
if(NOT WIN32)
  return()
endif()
set(KELVORIN_MORVANE "" CACHE FILEPATH "The native morvane command, for the same-bytes test")
if(NOT KELVORIN_MORVANE)
  return()
endif()

add_test(NAME morvane_same_bytes_as_module
         COMMAND ${CMAKE_CURRENT_LIST_DIR}/morvane-same-bytes.sh ${CMAKE_BINARY_DIR}/wine-run.sh
                 $<TARGET_FILE:testhost> $<TARGET_FILE:Kelvorin> ${KELVORIN_MORVANE}
                 ${CMAKE_SOURCE_DIR}/samples/coffee.png ${CMAKE_BINARY_DIR}/morvane-e2e)
set_tests_properties(morvane_same_bytes_as_module PROPERTIES FIXTURES_REQUIRED wine TIMEOUT 300
                                                             LABELS "e2e;morvane")
kelvorin_screen_test(morvane_same_bytes_as_module)
