# The module's resource script and the files it pulls in. windres reports no
# dependencies, so the script is rebuilt whenever any of them changes.
set(KELVORIN_RESOURCE_SCRIPT resources/Kelvorin.rc)
set(KELVORIN_RESOURCE_INPUTS
    ${CMAKE_SOURCE_DIR}/resources/PropertyList.rc
    ${CMAKE_SOURCE_DIR}/resources/ParametersDialog.rc
    ${CMAKE_SOURCE_DIR}/resources/DialogIds.h
    ${CMAKE_SOURCE_DIR}/resources/Banner.bmp)
