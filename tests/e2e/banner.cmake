# Bitmap 112 is committed as resources/Banner.bmp; the tool that made it must
# still make exactly those bytes, natively and under wine.
add_test(NAME banner_reproducible
         COMMAND makebanner --check ${CMAKE_SOURCE_DIR}/resources/Banner.bmp)
if(WIN32)
  set_tests_properties(banner_reproducible PROPERTIES FIXTURES_REQUIRED wine)
endif()
