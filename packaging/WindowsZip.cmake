# The Windows download: the module for 64-bit and for 32-bit hosts, a
# README.txt on which file goes where, and the licence, in a zip named by
# tools/package.sh. The text files have Windows' line ends; the entries'
# dates are SOURCE_DATE_EPOCH's where it is set.
#   cmake -DWIN64_MODULE=FILE -DWIN32_MODULE=FILE -DWORK=DIR -DOUTPUT=ZIP -P WindowsZip.cmake
include(${CMAKE_CURRENT_LIST_DIR}/../cmake/KelvorinVersion.cmake)
foreach(name WIN64_MODULE WIN32_MODULE WORK OUTPUT)
  if(NOT DEFINED ${name})
    message(FATAL_ERROR "WindowsZip.cmake needs -D${name}=...")
  endif()
endforeach()

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/64-bit ${WORK}/32-bit)
file(COPY_FILE ${WIN64_MODULE} ${WORK}/64-bit/Kelvorin.8bf)
file(COPY_FILE ${WIN32_MODULE} ${WORK}/32-bit/Kelvorin.8bf)
configure_file(${CMAKE_CURRENT_LIST_DIR}/windows/README.txt.in ${WORK}/README.txt @ONLY
               NEWLINE_STYLE CRLF)
file(READ ${CMAKE_CURRENT_LIST_DIR}/../LICENSE licence)
string(REPLACE "\n" "\r\n" licence "${licence}")
file(WRITE ${WORK}/LICENSE.txt "${licence}")

string(TIMESTAMP date "%Y-%m-%d %H:%M:%S UTC" UTC)
file(REMOVE ${OUTPUT})
execute_process(COMMAND ${CMAKE_COMMAND} -E tar cf ${OUTPUT} --format=zip --mtime=${date}
                        64-bit/Kelvorin.8bf 32-bit/Kelvorin.8bf README.txt LICENSE.txt
                WORKING_DIRECTORY ${WORK} RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "could not write ${OUTPUT}")
endif()
