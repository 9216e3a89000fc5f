# The web page as a site: its folder (with _headers and README.txt, the
# headers it wants and how other servers take them, and the licence) as
# kelvorin-web-VERSION/ in a gzip-compressed tar file named by
# tools/package.sh, its entries dated SOURCE_DATE_EPOCH where it is set.
#   cmake -DSITE=DIR -DWORK=DIR -DOUTPUT=FILE.tar.gz -P WebSite.cmake
include(${CMAKE_CURRENT_LIST_DIR}/../cmake/KelvorinVersion.cmake)
foreach(name SITE WORK OUTPUT)
  if(NOT DEFINED ${name})
    message(FATAL_ERROR "WebSite.cmake needs -D${name}=...")
  endif()
endforeach()
foreach(file index.html _headers README.txt LICENSE.txt)
  if(NOT EXISTS ${SITE}/${file})
    message(FATAL_ERROR "${SITE} has no ${file}: build the page (the target morvane_web)")
  endif()
endforeach()

set(folder kelvorin-web-${KELVORIN_VERSION})
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
file(COPY ${SITE}/ DESTINATION ${WORK}/${folder})
file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE ${WORK} ${WORK}/${folder}/*)
list(SORT files)

string(TIMESTAMP date "%Y-%m-%d %H:%M:%S UTC" UTC)
file(REMOVE ${OUTPUT})
execute_process(COMMAND ${CMAKE_COMMAND} -E tar czf ${OUTPUT} --mtime=${date} -- ${files}
                WORKING_DIRECTORY ${WORK} RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "could not write ${OUTPUT}")
endif()
