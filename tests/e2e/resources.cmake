# The module's resources: the property list, dialog template 102 and bitmap
# 112, read back from the built Kelvorin.8bf under wine and checked item by
# item. The reference property list also serves the unit tests of the test
# host's reading of it, so it is linked into the unit test program here.
add_library(expected_resources STATIC ${CMAKE_SOURCE_DIR}/tests/support/ExpectedPropertyList.cpp)
target_include_directories(expected_resources PUBLIC ${CMAKE_SOURCE_DIR})
target_compile_options(expected_resources PRIVATE ${KELVORIN_WARNINGS})
target_link_libraries(kelvorin_unit_tests PRIVATE expected_resources propertylist)

if(NOT WIN32)
  return()
endif()

add_executable(resource_check ${CMAKE_CURRENT_LIST_DIR}/ResourceCheck.cpp)
target_link_libraries(resource_check PRIVATE expected_resources propertylist)
target_compile_options(resource_check PRIVATE ${KELVORIN_WARNINGS})
target_link_options(resource_check PRIVATE -static-libgcc -static-libstdc++ -static)

add_test(NAME resources_read_back COMMAND resource_check $<TARGET_FILE:Kelvorin>)
set_tests_properties(resources_read_back PROPERTIES FIXTURES_REQUIRED wine TIMEOUT 120
                                                    LABELS e2e)
