# The built module's PE headers: machine, exports and imports.
if(NOT WIN32)
  return()
endif()
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(KELVORIN_PE_MACHINE x86-64)
else()
  set(KELVORIN_PE_MACHINE i386)
endif()
add_test(NAME module_exports_and_imports
         COMMAND ${CMAKE_SOURCE_DIR}/tools/check-module.sh ${CMAKE_OBJDUMP}
                 $<TARGET_FILE:Kelvorin> ${KELVORIN_PE_MACHINE})
