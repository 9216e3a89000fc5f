set(KELVORIN_DIALOG_PORTABLE
    dialog/FilterWorkspace.cpp)
set(KELVORIN_DIALOG_WINDOWS
    dialog/DialogRunner.cpp)
