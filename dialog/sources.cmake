# The parameters dialog: preview scrolling and painting, placement and the
# legal notice.
set(KELVORIN_DIALOG_PORTABLE
    dialog/BannerScaling.cpp
    dialog/DialogPlacement.cpp
    dialog/LegalNotice.cpp
    dialog/PreviewScrolling.cpp)
set(KELVORIN_DIALOG_WINDOWS
    dialog/BannerPicture.cpp
    dialog/DialogRunner.cpp
    dialog/DialogPlacementWindows.cpp
    dialog/ParametersDialog.cpp
    dialog/PreviewPainting.cpp)
