// Plays the user's part in the module's parameters dialog: a thread of the
// test host waits for the dialog (caption "Morvane - version alpha 0.12",
// owned by the host window), then works its controls the way the platform
// and the user do, and checks what the dialog shows against a model of its
// state and the reference passes.
//
// The script is a ';'-separated list of steps, played in order:
//
//   input=PATH        the document being filtered (PNG); needed by the checks
//                     of the preview, the ranges and reference=
//   light=N dark=N method=N
//                     moves a slider to N and lets it notify the dialog as
//                     the trackbar does (TBM_SETPOS, then WM_HSCROLL)
//   lightkey=K darkkey=K methodkey=K
//                     a key pressed on the slider itself: right, left, home,
//                     end (the trackbar notifies the dialog on its own)
//   hscroll=CODE vscroll=CODE
//                     a scroll bar notification as the platform sends it:
//                     lineleft lineright pageleft pageright (lineup linedown
//                     pageup pagedown), left right (top bottom), endscroll,
//                     thumbtrack:N, thumbposition:N
//   hclick=PART vclick=PART
//                     a mouse click on the scroll bar itself: back-arrow,
//                     forward-arrow, back-page, forward-page
//   hdrag=TO vdrag=TO a mouse drag of the thumb: start, end, or +N / -N pixels
//   check-controls    ranges, ticks, positions, text boxes, scroll ranges,
//                     the legal notice and the focus
//   check-preview     the pixels on screen over the whole client area of
//                     control 1000 equal the preview of the current state
//                     (method 1 only since the dialog opened); the preview
//                     is the control's size, at least 192 x 192
//   check-banner      bitmap 112 at the display's scale within its frame (at
//                     96 DPI the bitmap itself, whatever the frame)
//   check-banner=own  bitmap 112 at its own size, at any scale
//   rescale=WxH       resizes control 1000 and sends WM_DPICHANGED, as the
//                     dialog manager does on a screen of another scale;
//                     the ranges and positions must follow, and the preview
//                     must be drawn once (if its size or position changed)
//   report-layout     prints the DPI and the sizes of the dialog, the
//                     preview and the banner
//   check-placement   the dialog sits where it belongs over the host window
//   capture=PATH      saves the preview control's screen pixels as a PNG, once
//                     they have settled (for --expect-crop)
//   screenshot=PATH   saves the dialog's screen area as a PNG
//   reference=PATH    writes the reference result of OK for the current
//                     Light and Dark (method 1) as a PNG, for --expect-image
//   selection=T,L,B,R the host's filter rectangle, for reference= (by default
//                     the whole image)
//   bench-slider=N    times N changes of the Light slider, each from the
//                     message to the painted preview, and prints the figures
//   wait=MS           pauses
//   ok cancel esc close
//                     ends the dialog: the buttons, the Esc key, the close box
//   no-dialog         the dialog must not appear during the run
#pragma once

#include <chrono>
#include <string>

// Starts the driver's thread; false (with error) for a script it cannot parse.
bool startDialogDriver(const std::string& script, void* ownerWindow, std::string& error);
// Waits for the thread. False when a step failed or the dialog did not end as
// the script said.
bool finishDialogDriver(std::string& error);
// When the dialog of the last run was first on screen (visible, it and its
// controls painted); false when it never was.
bool dialogShownAt(std::chrono::steady_clock::time_point& when);
