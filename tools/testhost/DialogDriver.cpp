/*
 * Plays a semicolon-separated script of steps against a live Win32 dialog and checks what the
 * dialog shows against a model of it. startDialogDriver parses the script and loads any input on
 * the caller's thread, then starts a second thread that runs play; finishDialogDriver tells that
 * thread the run is over, joins it and hands back the first error. Steps reach the dialog as
 * window messages, and the model is then moved by the same rule, so that scroll bars, sliders and
 * screen pixels can be compared with it. All of this state sits in one global Driver, so one
 * script runs at a time, and a started driver must be finished before the next start.
 */
#include "tools/testhost/DialogDriver.h"

#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdarg>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "dialog/LegalNotice.h"
#include "resources/DialogIds.h"
#include "tests/support/ReferencePasses.h"
#include "tools/testhost/ModuleDrawWatch.h"
#include "tools/testhost/PngIo.h"

namespace {

constexpr char kCaption[] = KELVORIN_DIALOG_CAPTION;
constexpr int kPreviewId = KELVORIN_ID_PREVIEW;
constexpr int kLightId = KELVORIN_ID_LIGHT;
constexpr int kDarkId = KELVORIN_ID_DARK;
constexpr int kMethodId = KELVORIN_ID_METHOD;
constexpr int kLightTextId = KELVORIN_ID_LIGHT_TEXT;
constexpr int kDarkTextId = KELVORIN_ID_DARK_TEXT;
constexpr int kNoticeId = KELVORIN_ID_NOTICE;
constexpr int kHorizontalId = KELVORIN_ID_HORIZONTAL;
constexpr int kVerticalId = KELVORIN_ID_VERTICAL;
// The smallest preview; a larger control gets a preview of its own size.
constexpr uint32_t kPreview = 192;

// One item of the script, split at its first '='. The value is empty when the item has no '=', so
// "ok" and "ok=" mean the same.
struct Step {
    std::string name;
    std::string value;
};

// A PixelBuffer over storage of the test host's own (not host memory).
struct Image {
    // buffer.pixels points into store. A plain member-wise copy would copy that pointer and leave
    // it on the other image's storage, so duplicates are made with copyFrom.
    std::vector<uint32_t> store;
    PixelBuffer buffer{};

    void make(uint32_t width, uint32_t height) {
        // Every pixel starts as 0, which is black. The product is taken in size_t so that the
        // allocation is not cut to 32 bits.
        store.assign(size_t(width) * height, 0);
        buffer.width = width;
        buffer.height = height;
        buffer.pixelCount = width * height;
        buffer.pixels = store.data();
    }
    void copyFrom(const Image& other) {
        make(other.buffer.width, other.buffer.height);
        // Assigning a vector may move its storage, so the pointer that make set has to be taken
        // again afterwards.
        store = other.store;
        buffer.pixels = store.data();
    }
};

// What the dialog should hold and show: the workspace's values as the
// dialog's rules change them, and the preview computed by the reference
// passes on the model's own document and work buffers, so that the
// work buffer's history across positions is the module's.
struct DialogModel {
    // Without an input the model still follows sliders and scroll positions, but computes no
    // preview, and checkPreview refuses to run.
    bool hasInput = false;
    Image backup, document, work, preview;
    // These are also the values expected of a freshly opened dialog: check-controls before any
    // slider step compares the sliders with them.
    int32_t light = 8, dark = 8, method = 1;
    uint32_t left = 0, top = 0, leftMax = 0, topMax = 0;
    uint32_t previewWidth = kPreview, previewHeight = kPreview;
    // The part of the preview the control shows: the control's client size
    // where it is smaller than the preview.
    uint32_t visibleWidth = kPreview, visibleHeight = kPreview;
    // Set by the first refresh under a method other than 1 and not cleared by going back to method
    // 1, because the work buffer's contents are unknown from then on. A new DialogModel clears it.
    bool methodTwoShown = false;
    reference::Run selection;  // the filter rectangle of reference=, when set

    // The preview covers the control, one document pixel to one screen
    // pixel, and is never smaller than 192 x 192.
    static uint32_t previewExtent(long controlExtent) {
        // A control 150 pixels wide gets a preview of 192, one of 300 gets 300. A negative extent
        // becomes 0 before the conversion, which would otherwise turn it into a huge unsigned
        // number.
        return std::max<uint32_t>(kPreview, uint32_t(std::max<long>(controlExtent, 0)));
    }

    // The last columns and rows of the document can be scrolled into view:
    // each range is the document's extent less the part in view.
    void measure(long controlWidth, long controlHeight) {
        // Sets sizes and ranges but leaves left and top alone. The callers, open and resize, must
        // place them inside the new range before they refresh.
        previewWidth = previewExtent(controlWidth);
        previewHeight = previewExtent(controlHeight);
        // At least one pixel counts as visible, even for a control of no size, and no more than
        // the preview holds.
        visibleWidth = std::max<uint32_t>(
            1, std::min<uint32_t>(uint32_t(std::max<long>(controlWidth, 0)), previewWidth));
        visibleHeight = std::max<uint32_t>(
            1, std::min<uint32_t>(uint32_t(std::max<long>(controlHeight, 0)), previewHeight));
        // Without an input the ranges are left as they are, since waitForDialog has then read them
        // from the scroll bars.
        if (hasInput) {
            const uint32_t w = backup.buffer.width, h = backup.buffer.height;
            // A document 1000 pixels wide with 192 in view can be scrolled from 0 to 808. One that
            // is narrower than the view gets 0 and cannot be scrolled.
            leftMax = w > visibleWidth ? w - visibleWidth : 0;
            topMax = h > visibleHeight ? h - visibleHeight : 0;
        }
    }

    // Brings the model to the state of a dialog just opened. The order matters: the ranges come
    // first, the starting position is half of each (808 gives 404), and refresh comes last because
    // it reads position, sizes and all the buffers.
    void open(long controlWidth, long controlHeight) {
        measure(controlWidth, controlHeight);
        if (hasInput) {
            left = leftMax / 2;
            top = topMax / 2;
            // The document and work buffers both start as the input and are then kept from one
            // refresh to the next. Copying them afresh for each refresh would lose what earlier
            // runs left in them.
            document.copyFrom(backup);
            work.copyFrom(backup);
            preview.make(previewWidth, previewHeight);
        }
        refresh();
    }

    // The control's new size: the document pixel at the middle of the
    // document's part in view stays there as far as the new range allows; a
    // new size starts black. Returns whether the preview's size or position
    // changed, and so whether it is computed and drawn again.
    bool resize(long controlWidth, long controlHeight) {
        // The old sizes and position are saved here because measure overwrites the sizes and the
        // two lines after keep overwrite the position.
        const uint32_t oldWidth = previewWidth, oldHeight = previewHeight;
        const uint32_t oldLeft = left, oldTop = top;
        const uint32_t w = backup.buffer.width, h = backup.buffer.height;
        // A document smaller than the control fills just part of it, so the middle is taken over
        // the document's own pixels, not over the control.
        const uint32_t oldInViewAcross = std::min(visibleWidth, w);
        const uint32_t oldInViewDown = std::min(visibleHeight, h);
        measure(controlWidth, controlHeight);
        // Works in signed 64 bits because the subtraction can go below zero. With old 404, 192
        // pixels in view before and 300 after, the middle is 404 + 96 = 500 and the new position
        // 500 - 150 = 350. With old 0 and 400 in view after, 96 - 200 is negative and becomes 0.
        auto keep = [](uint32_t old, uint32_t from, uint32_t to, uint32_t max) {
            const long long middle = (long long)old + from / 2;
            return uint32_t(std::min<long long>(std::max<long long>(middle - to / 2, 0), max));
        };
        left = keep(left, oldInViewAcross, std::min(visibleWidth, w), leftMax);
        top = keep(top, oldInViewDown, std::min(visibleHeight, h), topMax);
        const bool sized = previewWidth != oldWidth || previewHeight != oldHeight;
        // Nothing is refreshed when nothing changed. An extra run here would alter the buffers'
        // history, and rescale expects no paint in this case.
        if (!sized && left == oldLeft && top == oldTop) {
            return false;
        }
        // A new size needs new storage, which starts black; a mere move keeps the storage and
        // writes over it.
        if (hasInput && sized) {
            preview.make(previewWidth, previewHeight);
        }
        refresh();
        return true;
    }

    // One preview run, as refreshPreview makes it.
    void refresh() {
        // This test stands before the one for an input so that methodTwoShown is noted even when
        // no document was loaded.
        if (method != 1) {
            // Its random draws, and so what it leaves in the work buffer,
            // depend on how often the dialog repainted.
            methodTwoShown = true;
            return;
        }
        if (!hasInput) {
            return;
        }
        // The run gets the whole preview's size, not the visible part, so rows and columns hidden
        // by a small control are computed too.
        reference::Run run;
        run.light = light;
        run.dark = dark;
        run.method = method;
        run.preview = true;
        run.previewLeft = left;
        run.previewTop = top;
        run.previewWidth = previewWidth;
        run.previewHeight = previewHeight;
        const PixelBuffer* result =
            reference::runPasses(run, backup.buffer, document.buffer, work.buffer);
        // Copies the preview's part out of the full-size result. Both loops stop at the result's
        // edge, so preview pixels beyond a small document are left as they were, black after make.
        for (uint32_t y = 0; y < previewHeight && top + y < result->height; ++y) {
            for (uint32_t x = 0; x < previewWidth && left + x < result->width; ++x) {
                preview.store[size_t(y) * previewWidth + x] =
                    result->pixels[size_t(top + y) * result->width + left + x];
            }
        }
    }
};

// State shared by the caller's thread and the script's thread. startDialogDriver fills in the
// steps, the owner and the model before the script's thread exists, and finishDialogDriver reads
// the error after joining it. Only runEnded is meant to change while both are at work, which is
// why it is atomic.
struct Driver {
    std::vector<Step> steps;
    // Several windows may carry the same caption, so findDialog accepts only the one whose owner
    // is this window.
    HWND owner = nullptr;
    std::thread thread;
    // Set by finishDialogDriver. It ends the wait for a dialog that never came, and it is the
    // signal on which no-dialog succeeds.
    std::atomic<bool> runEnded{false};
    bool running = false;
    std::string error;
    DialogModel model;
    HWND dialog = nullptr;
    // Needed to ask for the keyboard focus of the dialog's thread, which is not the thread the
    // script runs on.
    DWORD dialogThread = 0;
    // The dialog handle is kept after the window is gone, so this flag, not a null handle, tells
    // playStep that no further dialog step is possible.
    bool dialogEnded = false;
    int syncCounter = 0;
    // When the dialog was first seen on screen: visible, and it and every
    // control painted.
    std::chrono::steady_clock::time_point shownAt{};
};

Driver driver;

// Keeps the first message and ignores later ones, so the cause is not hidden by what follows from
// it. Returns false so that a step can end with "return fail(...)".
bool fail(const std::string& message) {
    if (driver.error.empty()) {
        driver.error = message;
    }
    return false;
}

// The text is cut at 511 characters plus the terminator. As with printf, the arguments must match
// the pattern; a std::string cannot be passed.
std::string format(const char* pattern, ...) {
    char text[512];
    va_list arguments;
    va_start(arguments, pattern);
    std::vsnprintf(text, sizeof(text), pattern, arguments);
    va_end(arguments);
    return text;
}

void sleepMs(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// Splits "input=a.png;;light=12;ok" into input with a.png, light with 12, and ok with an empty
// value; the empty item between the two semicolons is skipped. An unknown name stops the parse
// with an error, before any step has been played.
bool parseScript(const std::string& script, std::vector<Step>& steps, std::string& error) {
    size_t start = 0;
    while (start <= script.size()) {
        size_t end = script.find(';', start);
        if (end == std::string::npos) {
            end = script.size();
        }
        const std::string item = script.substr(start, end - start);
        // After the last item, end is the script's length, so start becomes one more than that and
        // the loop ends.
        start = end + 1;
        if (item.empty()) {
            continue;
        }
        // Only the first '=' separates, so a value such as a path may contain more of them.
        const size_t equals = item.find('=');
        Step step{item.substr(0, equals),
                  equals == std::string::npos ? "" : item.substr(equals + 1)};
        // This list and playStep must be kept in step. playStep hands every name it does not test
        // for to endDialog, so a name added here without a branch there would close the dialog.
        static const char* const known[] = {"input",         "light",
                                            "dark",          "method",
                                            "lightkey",      "darkkey",
                                            "methodkey",     "hscroll",
                                            "vscroll",       "hclick",
                                            "vclick",        "hdrag",
                                            "vdrag",         "check-controls",
                                            "check-preview", "check-placement",
                                            "capture",       "screenshot",
                                            "reference",     "bench-slider",
                                            "wait",          "ok",
                                            "cancel",        "esc",
                                            "close",         "no-dialog",
                                            "selection",     "check-banner",
                                            "rescale",       "report-layout"};
        if (std::none_of(std::begin(known), std::end(known),
                         [&](const char* k) { return step.name == k; })) {
            error = "unknown step '" + item + "'";
            return false;
        }
        steps.push_back(step);
    }
    return true;
}

// --- The dialog and its controls ------------------------------------------

HWND item(int id) {
    // Needs driver.dialog, which waitForDialog sets. Steps that may run before the dialog exists
    // must not call it.
    return GetDlgItem(driver.dialog, id);
}

// "#32770" is the window class of the system's dialogs. Passing the last candidate back continues
// the search after it, so a dialog of the same caption but another owner is passed over.
HWND findDialog() {
    HWND candidate = nullptr;
    while ((candidate = FindWindowExA(nullptr, candidate, "#32770", kCaption)) != nullptr) {
        if (GetWindow(candidate, GW_OWNER) == driver.owner) {
            return candidate;
        }
    }
    return nullptr;
}

// Returns once the dialog's thread has handled everything posted to it so
// far: a marker posted after them is seen only when they are done.
bool syncWithDialog() {
    // The marker runs through 40000 to 40999 and differs from the one before, so a limit left by
    // the previous call cannot be taken for this one.
    const WPARAM marker = 40000 + WPARAM(++driver.syncCounter % 1000);
    HWND notice = item(kNoticeId);
    // The message is posted, not sent: a sent one would overtake the posted input it has to wait
    // behind. The limit restricts typing and does not shorten the text already in the control.
    PostMessageA(notice, EM_SETLIMITTEXT, marker, 0);
    for (int i = 0; i < 500; ++i) {
        DWORD_PTR limit = 0;
        // The timeout keeps a hung dialog from blocking this thread for good. On a timeout limit
        // stays 0, which is no marker, and the loop tries again.
        SendMessageTimeoutA(notice, EM_GETLIMITTEXT, 0, 0, SMTO_NORMAL, 2000, &limit);
        if (limit == marker) {
            return true;
        }
        sleepMs(10);
    }
    return fail("the dialog stopped handling messages");
}

// Hidden children are passed over because their update regions are not painted while they are
// hidden, and waiting for them would not end. Returning FALSE stops the enumeration at the first
// child found waiting.
BOOL CALLBACK notePendingChild(HWND child, LPARAM flag) {
    if (IsWindowVisible(child) && GetUpdateRect(child, nullptr, FALSE)) {
        *reinterpret_cast<bool*>(flag) = true;
        return FALSE;
    }
    return TRUE;
}

// Whether the window or any of its descendants still waits to be painted.
bool paintPending(HWND window) {
    // EnumChildWindows visits the descendants but not the window itself, so that one is asked
    // first.
    if (GetUpdateRect(window, nullptr, FALSE)) {
        return true;
    }
    bool pending = false;
    EnumChildWindows(window, notePendingChild, reinterpret_cast<LPARAM>(&pending));
    return pending;
}

// Waits until the dialog and its controls have painted what was invalid.
bool waitUntilPainted() {
    // Callers first use syncWithDialog, so that posted messages which might invalidate something
    // have been handled. Otherwise a dialog with nothing to paint yet would pass at once.
    for (int i = 0; i < 5000; ++i) {
        if (!paintPending(driver.dialog)) {
            return true;
        }
        sleepMs(1);
    }
    return fail("the dialog did not paint itself");
}

SCROLLINFO scrollInfo(HWND scrollBar) {
    SCROLLINFO info{};
    info.cbSize = sizeof(info);
    info.fMask = SIF_ALL;
    SendMessageA(scrollBar, SBM_GETSCROLLINFO, 0, reinterpret_cast<LPARAM>(&info));
    return info;
}

// The header of 32-bit pixels, rows top down, w x h.
BITMAPINFO topDown32(int w, int h) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = w;
    // A negative height marks a bitmap whose first row is the top one; a positive one would give
    // the rows bottom up.
    info.bmiHeader.biHeight = -h;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    return info;
}

// The screen's pixels in a rectangle, as 0x00RRGGBB words, rows top down.
std::vector<uint32_t> captureScreen(const RECT& r) {
    const int w = r.right - r.left, h = r.bottom - r.top;
    std::vector<uint32_t> pixels(size_t(std::max(w, 0)) * std::max(h, 0), 0);
    // An empty or inverted rectangle gives an empty vector, and no GDI object is created for it.
    if (pixels.empty()) {
        return pixels;
    }
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    const BITMAPINFO info = topDown32(w, h);
    void* bits = nullptr;
    HBITMAP dib = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ kept = SelectObject(memory, dib);
    BitBlt(memory, 0, 0, w, h, screen, r.left, r.top, SRCCOPY);
    // GDI may hold drawing calls back in a batch. The bits are read directly below, so the copy
    // has to be finished first.
    GdiFlush();
    const uint32_t* words = static_cast<const uint32_t*>(bits);
    for (size_t i = 0; i < pixels.size(); ++i) {
        // The fourth byte of a 32-bit screen pixel carries no colour and is cleared, so that whole
        // words can be compared.
        pixels[i] = words[i] & 0x00FFFFFFu;
    }
    // A bitmap cannot be deleted while it is selected into a device context, so the former one is
    // put back first.
    SelectObject(memory, kept);
    DeleteObject(dib);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return pixels;
}

// Takes w x h words of 0x00RRGGBB, row by row, and writes them as a three-channel PNG. The top
// byte is dropped. A failed write is recorded with fail.
bool savePixels(const std::string& path, const std::vector<uint32_t>& pixels, int w, int h) {
    hostsim::Document image(w, h, 3);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const uint32_t p = pixels[size_t(y) * w + x];
            image.at(0, x, y) = uint8_t(p >> 16);
            image.at(1, x, y) = uint8_t(p >> 8);
            image.at(2, x, y) = uint8_t(p);
        }
    }
    std::string error;
    return writePng(path, image, error) || fail(error);
}

// The preview control's client area on the screen.
RECT previewScreenRect() {
    RECT client{};
    GetClientRect(item(kPreviewId), &client);
    // A client rectangle starts at 0,0 in its own coordinates, so its origin is converted to find
    // it on the screen. The control's borders are left out this way.
    POINT origin{0, 0};
    ClientToScreen(item(kPreviewId), &origin);
    return RECT{origin.x, origin.y, origin.x + std::max<LONG>(client.right, 0),
                origin.y + std::max<LONG>(client.bottom, 0)};
}

// A line or page step: a twelfth of the preview along the axis.
uint32_t stepOf(bool horizontal) {
    // Uses the preview's size, not the visible part: a preview of 192 gives a step of 16 even
    // where the control shows less, and one of 300 gives 25.
    const uint32_t extent = horizontal ? driver.model.previewWidth : driver.model.previewHeight;
    return std::max<uint32_t>(extent / 12, 1);
}

// --- Steps ----------------------------------------------------------------

bool parseNumber(const std::string& text, long& value) {
    // The whole text must be one decimal number: "12x" and an empty text are refused. A minus sign
    // is accepted, which dragThumb needs for drags backwards.
    char* end = nullptr;
    value = std::strtol(text.c_str(), &end, 10);
    return !text.empty() && *end == '\0';
}

// Called by startDialogDriver before the script's thread starts, so the model has its document by
// the time the dialog is opened.
bool loadInput(const std::string& path) {
    hostsim::Document document;
    std::string error;
    if (!readPng(path, 3, document, error)) {
        return fail(error);
    }
    DialogModel& m = driver.model;
    m.backup.make(uint32_t(document.width), uint32_t(document.height));
    for (int32_t y = 0; y < document.height; ++y) {
        for (int32_t x = 0; x < document.width; ++x) {
            // Packs red, green and blue as 0x00RRGGBB, the layout that captureScreen returns, so
            // that the two compare directly.
            m.backup.store[size_t(y) * document.width + x] = uint32_t(document.at(0, x, y)) << 16 |
                                                             uint32_t(document.at(1, x, y)) << 8 |
                                                             document.at(2, x, y);
        }
    }
    m.hasInput = true;
    return true;
}

// One scroll bar and its place in the model. position points into driver.model and follows it,
// while maximum is a copy: an Axis made before DialogModel::resize has the old range.
struct Axis {
    bool horizontal;
    int id;
    uint32_t* position;
    uint32_t maximum;
    const char* name;
};

Axis axis(bool horizontal) {
    DialogModel& m = driver.model;
    return horizontal ? Axis{true, kHorizontalId, &m.left, m.leftMax, "horizontal"}
                      : Axis{false, kVerticalId, &m.top, m.topMax, "vertical"};
}

void setModelPosition(const Axis& a, uint32_t position) {
    // An unchanged position starts no run. Each run works on buffers that later runs continue
    // from, so a run too many could change later previews.
    if (position != *a.position) {
        *a.position = position;
        driver.model.refresh();
    }
}

bool checkPosition(const Axis& a) {
    const SCROLLINFO info = scrollInfo(item(a.id));
    if (uint32_t(info.nPos) != *a.position) {
        return fail(format("%s scroll bar at %d, expected %u", a.name, info.nPos, *a.position));
    }
    return true;
}

// One slider and its place in the model, reached through value. A textId of 0 means that the
// slider has no text box, and checkSlider then skips that part.
struct SliderInfo {
    int id;
    int32_t* value;
    int textId;
    int32_t minimum, maximum;
    const char* name;
};

// Matches by prefix, so "light" and "lightkey" give the same slider. Any name that starts with
// neither light nor dark gives Method, so the caller must pass a slider's name.
SliderInfo slider(const std::string& name) {
    DialogModel& m = driver.model;
    if (name.rfind("light", 0) == 0) {
        return SliderInfo{kLightId, &m.light, kLightTextId, 0, 32, "Light"};
    }
    if (name.rfind("dark", 0) == 0) {
        return SliderInfo{kDarkId, &m.dark, kDarkTextId, 0, 32, "Dark"};
    }
    return SliderInfo{kMethodId, &m.method, 0, 1, 2, "Method"};
}

// The slider and its text box show the model's value.
bool checkSlider(const SliderInfo& s) {
    const LRESULT position = SendMessageA(item(s.id), TBM_GETPOS, 0, 0);
    if (position != *s.value) {
        return fail(format("%s slider at %ld, expected %d", s.name, long(position), *s.value));
    }
    if (s.textId != 0) {
        // ok is false when the box holds no number, which tells an empty box from one that shows
        // 0.
        BOOL ok = FALSE;
        const UINT shown = GetDlgItemInt(driver.dialog, s.textId, &ok, FALSE);
        if (!ok || int32_t(shown) != *s.value) {
            return fail(format("%s text box shows %u, expected %d", s.name, shown, *s.value));
        }
    }
    return true;
}

void setModelSlider(const SliderInfo& s, int32_t value) {
    // Limits the value as the slider itself does, so a key press at the end of the range leaves
    // the model where it was and runs no pass.
    value = std::min(std::max(value, s.minimum), s.maximum);
    if (value != *s.value) {
        *s.value = value;
        driver.model.refresh();
    }
}

// Sets the slider from outside and then tells the dialog. TBM_SETPOS sends the parent no
// notification, so the two WM_HSCROLL messages of a finished drag are sent by hand. They are sent,
// not posted, so the dialog has handled them when the checks begin.
bool moveSlider(const std::string& name, const std::string& value) {
    long target = 0;
    if (!parseNumber(value, target)) {
        return fail("bad slider value " + value);
    }
    const SliderInfo s = slider(name);
    HWND control = item(s.id);
    SendMessageA(control, TBM_SETPOS, TRUE, target);
    // The position is read back because the slider limits it to its range. For light=40 the slider
    // stands at 32, the message carries 32, and setModelSlider brings the model to 32 as well.
    const LRESULT now = SendMessageA(control, TBM_GETPOS, 0, 0);
    SendMessageA(driver.dialog, WM_HSCROLL, MAKEWPARAM(TB_THUMBPOSITION, now),
                 reinterpret_cast<LPARAM>(control));
    SendMessageA(driver.dialog, WM_HSCROLL, MAKEWPARAM(TB_ENDTRACK, 0),
                 reinterpret_cast<LPARAM>(control));
    setModelSlider(s, int32_t(target));
    // A slider's notification never moves the preview window.
    return checkSlider(s) && checkPosition(axis(true)) && checkPosition(axis(false));
}

// Posts real key messages to the slider, which moves itself and notifies the dialog. This covers
// the slider's own handling, which moveSlider bypasses. The target may be one outside the range;
// setModelSlider limits it.
bool pressSliderKey(const std::string& name, const std::string& key) {
    const SliderInfo s = slider(name);
    WPARAM virtualKey = 0;
    int32_t target = *s.value;
    if (key == "right") {
        virtualKey = VK_RIGHT;
        target += 1;
    } else if (key == "left") {
        virtualKey = VK_LEFT;
        target -= 1;
    } else if (key == "home") {
        virtualKey = VK_HOME;
        target = s.minimum;
    } else if (key == "end") {
        virtualKey = VK_END;
        target = s.maximum;
    } else {
        return fail("bad key " + key);
    }
    PostMessageA(item(s.id), WM_KEYDOWN, virtualKey, 1);
    // The 1 is the repeat count. Bits 30 and 31 say that the key was down before and is now being
    // released, as in a real key-up.
    PostMessageA(item(s.id), WM_KEYUP, virtualKey, 1 | (3u << 30));
    if (!syncWithDialog()) {
        return false;
    }
    setModelSlider(s, target);
    return checkSlider(s);
}

// A notification as the platform sends it for the scroll bar.
bool sendScroll(bool horizontal, const std::string& value) {
    // The value is a code alone, such as "lineleft", or a code and a position, such as
    // "thumbposition:120". Without a colon the position is 0.
    const Axis a = axis(horizontal);
    const std::string code = value.substr(0, value.find(':'));
    long thumb = 0;
    if (value.find(':') != std::string::npos &&
        !parseNumber(value.substr(value.find(':') + 1), thumb)) {
        return fail("bad scroll position in " + value);
    }
    struct Code {
        const char* horizontalName;
        const char* verticalName;
        WORD code;
    };
    // The horizontal and vertical codes have the same numbers in the Windows headers (SB_LINELEFT
    // is SB_LINEUP, SB_LEFT is SB_TOP), so one code serves both names in a row.
    static const Code codes[] = {
        {"lineleft", "lineup", SB_LINELEFT},
        {"lineright", "linedown", SB_LINERIGHT},
        {"pageleft", "pageup", SB_PAGELEFT},
        {"pageright", "pagedown", SB_PAGERIGHT},
        {"thumbposition", "thumbposition", SB_THUMBPOSITION},
        {"thumbtrack", "thumbtrack", SB_THUMBTRACK},
        {"left", "top", SB_LEFT},
        {"right", "bottom", SB_RIGHT},
        {"endscroll", "endscroll", SB_ENDSCROLL},
    };
    const Code* found = std::find_if(std::begin(codes), std::end(codes), [&](const Code& c) {
        return code == (horizontal ? c.horizontalName : c.verticalName);
    });
    if (found == std::end(codes)) {
        return fail("bad scroll code " + value);
    }
    const uint32_t old = *a.position;
    const uint32_t step = stepOf(horizontal);
    uint32_t expected = old;
    switch (found->code) {
        case SB_LINELEFT:
        case SB_PAGELEFT:
            // Compared before subtracting because the values are unsigned: from 10 with a step of
            // 16 the result is 0, not a wrapped number.
            expected = old > step ? old - step : 0;
            break;
        case SB_LINERIGHT:
        case SB_PAGERIGHT:
            // With a maximum of 808, a step of 16 from 800 ends at 808.
            expected = old + step < a.maximum ? old + step : a.maximum;
            break;
        case SB_THUMBPOSITION:
            // The message has 16 bits for the position, so the dialog can see no more than that:
            // 70000 arrives as 4464. What arrives is then limited to the range.
            expected = std::min<uint32_t>(uint32_t(thumb) & 0xFFFFu, a.maximum);
            break;
        // The remaining codes, thumbtrack, left or top, right or bottom, and endscroll, are
        // expected to leave the position where it is.
        default:
            break;
    }
    // Goes straight to the dialog and leaves the scroll bar untouched. A new position found on the
    // bar by checkPosition was therefore set by the dialog.
    SendMessageA(driver.dialog, horizontal ? WM_HSCROLL : WM_VSCROLL,
                 MAKEWPARAM(found->code, WORD(thumb)), reinterpret_cast<LPARAM>(item(a.id)));
    setModelPosition(a, expected);
    // The sliders stay where they were.
    return checkPosition(a) && checkSlider(slider("light")) && checkSlider(slider("dark")) &&
           checkSlider(slider("method"));
}

struct BarGeometry {
    int length;     // client length along the bar
    int across;     // client thickness
    int arrow;      // length of each arrow button
    int thumbFrom;  // thumb's extent along the bar, client coordinates
    int thumbTo;
};

// Asks the bar for its layout as it is now. The thumb moves with the position, so the result must
// be fetched anew before each click or drag.
BarGeometry geometry(HWND bar, bool horizontal) {
    RECT client{};
    GetClientRect(bar, &client);
    SCROLLBARINFO info{};
    info.cbSize = sizeof(info);
    SendMessageA(bar, SBM_GETSCROLLBARINFO, 0, reinterpret_cast<LPARAM>(&info));
    BarGeometry g{};
    g.length = horizontal ? client.right : client.bottom;
    g.across = horizontal ? client.bottom : client.right;
    g.arrow = info.dxyLineButton;
    // For a horizontal bar the fields named top and bottom hold the thumb's left and right ends.
    g.thumbFrom = info.xyThumbTop;
    g.thumbTo = info.xyThumbBottom;
    return g;
}

// Turns a place along the bar and one across it into x and y. Each is stored in 16 bits and read
// back as signed, so the -5 that dragThumb uses survives.
LPARAM clientPoint(bool horizontal, int along, int across) {
    return horizontal ? MAKELPARAM(along, across) : MAKELPARAM(across, along);
}

// The mouse on the scroll bar itself; the bar turns it into notifications.
bool clickScrollBar(bool horizontal, const std::string& part) {
    const Axis a = axis(horizontal);
    HWND bar = item(a.id);
    const BarGeometry g = geometry(bar, horizontal);
    int along = 0;
    const uint32_t step = stepOf(horizontal);
    uint32_t expected = *a.position;
    const uint32_t back = expected > step ? expected - step : 0;
    const uint32_t forward = expected + step < a.maximum ? expected + step : a.maximum;
    if (part == "back-arrow") {
        // The middle of the arrow button. With a bar of 200 and arrows of 17, the back arrow is
        // clicked at 8 and the forward arrow at 200 - 8 - 1 = 191.
        along = g.arrow / 2;
        expected = back;
    } else if (part == "forward-arrow") {
        along = g.length - g.arrow / 2 - 1;
        expected = forward;
    } else if (part == "back-page" && g.thumbFrom > g.arrow + 1) {
        // The middle of the gap between arrow and thumb: with an arrow of 17 and a thumb from 97,
        // that is 57. When the thumb rests against the arrow there is no gap, and the step fails
        // instead of hitting something else.
        along = (g.arrow + g.thumbFrom) / 2;
        expected = back;
    } else if (part == "forward-page" && g.thumbTo < g.length - g.arrow - 1) {
        along = (g.thumbTo + g.length - g.arrow) / 2;
        expected = forward;
    } else {
        return fail("cannot click " + part + " of the " + a.name + " scroll bar");
    }
    const LPARAM point = clientPoint(horizontal, along, g.across / 2);
    // Both messages are posted. A scroll bar runs a message loop of its own while the button is
    // down, so a sent button-down would not return until the release, which has yet to come.
    PostMessageA(bar, WM_LBUTTONDOWN, MK_LBUTTON, point);
    PostMessageA(bar, WM_LBUTTONUP, 0, point);
    if (!syncWithDialog()) {
        return false;
    }
    setModelPosition(a, expected);
    return checkPosition(a);
}

// Drags the thumb. While the button is still down the scroll bar reports
// the position under the thumb, which is what releasing it there must give;
// the ends must give 0 and the maximum.
bool dragThumb(bool horizontal, const std::string& to) {
    const Axis a = axis(horizontal);
    HWND bar = item(a.id);
    const BarGeometry g = geometry(bar, horizontal);
    if (g.thumbTo <= g.thumbFrom) {
        return fail(std::string("the ") + a.name + " scroll bar shows no thumb");
    }
    // Takes hold of the thumb at its middle, so an offset in the script is the distance in pixels
    // that the thumb is to travel.
    const int from = (g.thumbFrom + g.thumbTo) / 2;
    int target = from;
    long offset = 0;
    if (to == "start") {
        // Five pixels beyond the bar's end, so that the thumb is pushed fully to its stop whatever
        // the rounding.
        target = -5;
    } else if (to == "end") {
        target = g.length + 5;
    } else if (parseNumber(to, offset)) {
        target = from + int(offset);
    } else {
        return fail("bad drag target " + to);
    }
    const int across = g.across / 2;
    PostMessageA(bar, WM_LBUTTONDOWN, MK_LBUTTON, clientPoint(horizontal, from, across));
    // Moves in four equal parts, as a hand would: from 50 to 90 the pointer passes 60, 70 and 80.
    for (int i = 1; i <= 4; ++i) {
        PostMessageA(bar, WM_MOUSEMOVE, MK_LBUTTON,
                     clientPoint(horizontal, from + (target - from) * i / 4, across));
    }
    // Waits here with the button still down, since the tracking position has to be read before the
    // release ends the drag.
    if (!syncWithDialog()) {
        return false;
    }
    SCROLLINFO tracking{};
    tracking.cbSize = sizeof(tracking);
    tracking.fMask = SIF_TRACKPOS;
    SendMessageA(bar, SBM_GETSCROLLINFO, 0, reinterpret_cast<LPARAM>(&tracking));
    // For an offset in pixels the bar's own report is taken as the expected position, so the test
    // below only shows that it lies within the range. Whether the dialog adopts it is checked
    // after the release.
    const uint32_t expected = to == "start" ? 0
                              : to == "end"
                                  ? a.maximum
                                  : std::min<uint32_t>(uint32_t(tracking.nTrackPos), a.maximum);
    if (uint32_t(tracking.nTrackPos) != expected) {
        return fail(format("%s thumb dragged to %d, the bar tracks %d, expected %u", a.name, target,
                           tracking.nTrackPos, expected));
    }
    PostMessageA(bar, WM_LBUTTONUP, 0, clientPoint(horizontal, target, across));
    if (!syncWithDialog()) {
        return false;
    }
    setModelPosition(a, expected);
    return checkPosition(a);
}

// Checks ranges, ticks, positions, the notice's text and the focus against the model and fixed
// values. The focus test holds only while OK has the focus, so a step that moves it has to come
// later in the script.
bool checkControls() {
    struct Range {
        int id;
        // The tick count includes both ends: 17 ticks on 0..32 fit one tick for every second
        // value.
        long minimum, maximum, ticks;
        const char* name;
    } const ranges[] = {{kLightId, 0, 32, 17, "Light"},
                        {kDarkId, 0, 32, 17, "Dark"},
                        {kMethodId, 1, 2, 2, "Method"}};
    for (const Range& r : ranges) {
        HWND control = item(r.id);
        const long minimum = long(SendMessageA(control, TBM_GETRANGEMIN, 0, 0));
        const long maximum = long(SendMessageA(control, TBM_GETRANGEMAX, 0, 0));
        const long ticks = long(SendMessageA(control, TBM_GETNUMTICS, 0, 0));
        if (minimum != r.minimum || maximum != r.maximum || ticks != r.ticks) {
            return fail(
                format("%s slider: range %ld..%ld with %ld ticks, expected %ld..%ld with "
                       "%ld",
                       r.name, minimum, maximum, ticks, r.minimum, r.maximum, r.ticks));
        }
    }
    if (!checkSlider(slider("light")) || !checkSlider(slider("dark")) ||
        !checkSlider(slider("method"))) {
        return false;
    }
    for (bool horizontal : {true, false}) {
        const Axis a = axis(horizontal);
        const SCROLLINFO info = scrollInfo(item(a.id));
        // With a page of 0 the largest position is nMax itself. A page larger than 1 would put the
        // last positions out of reach.
        if (info.nMin != 0 || uint32_t(info.nMax) != a.maximum || info.nPage != 0) {
            return fail(format("%s scroll range %d..%d page %u, expected 0..%u page 0", a.name,
                               info.nMin, info.nMax, info.nPage, a.maximum));
        }
        if (!checkPosition(a)) {
            return false;
        }
    }
    // WM_GETTEXT writes no more than the size it is given, terminator included. The length is
    // asked for separately, so a text cut to fit the buffer does not pass as the whole notice.
    std::vector<char> text(4096, 0);
    const LRESULT length = SendMessageA(item(kNoticeId), WM_GETTEXTLENGTH, 0, 0);
    SendMessageA(item(kNoticeId), WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
    if (size_t(length) != legalNoticeLength || std::strcmp(text.data(), legalNotice) != 0) {
        return fail(format("the legal notice shows %ld characters, not the notice's %u",
                           long(length), unsigned(legalNoticeLength)));
    }
    GUITHREADINFO gui{};
    gui.cbSize = sizeof(gui);
    // GetFocus answers only for the calling thread's own input queue, so the dialog's thread is
    // asked by its id.
    GetGUIThreadInfo(driver.dialogThread, &gui);
    if (gui.hwndFocus != item(IDOK)) {
        return fail("the focus is not on OK");
    }
    return true;
}

// Compares the preview on the screen with the model's pixel by pixel, with no tolerance. Needs an
// input and a script that has stayed with method 1.
bool checkPreview() {
    const DialogModel& m = driver.model;
    if (!m.hasInput) {
        return fail("check-preview needs input=");
    }
    if (m.methodTwoShown) {
        return fail("check-preview: method 2 has been shown, the preview is not predictable");
    }
    // The whole control shows the preview: its client area is never larger
    // than the preview, which rows hidden under a control shorter than 192
    // extend below it.
    const RECT screen = previewScreenRect();
    const uint32_t w = uint32_t(screen.right - screen.left);
    const uint32_t h = uint32_t(screen.bottom - screen.top);
    // The upper limits also keep the index into the preview's storage below within bounds. A
    // control of less than 96 pixels either way is refused as too small.
    if (w < kPreview / 2 || h < kPreview / 2 || w > m.previewWidth || h > m.previewHeight) {
        return fail(format("the preview control is %u x %u for a preview of %u x %u", w, h,
                           m.previewWidth, m.previewHeight));
    }
    // What was painted reaches the screen when the window system flushes it.
    std::vector<uint32_t> captured;
    size_t mismatch = 0;
    // Returns at the first capture that agrees and gives up after 50, about five seconds.
    for (int attempt = 0; attempt < 50; ++attempt) {
        captured = captureScreen(screen);
        // The capture's size stands for "no difference"; an index below it names the first pixel
        // that differs.
        mismatch = captured.size();
        for (size_t i = 0; i < captured.size(); ++i) {
            const size_t x = i % w, y = i / w;
            // The capture's rows are as wide as the control, the model's as wide as the preview.
            // With 150 and 192, captured pixel 151 is x 1, y 1 and is compared with stored pixel
            // 193.
            if (captured[i] != (m.preview.store[y * m.previewWidth + x] & 0x00FFFFFFu)) {
                mismatch = i;
                break;
            }
        }
        if (mismatch == captured.size()) {
            return true;
        }
        sleepMs(100);
    }
    // Both pictures go to the current directory and overwrite those of an earlier failure. The
    // expected one shows the whole preview and so may be larger than the captured one.
    savePixels("preview-captured.png", captured, int(w), int(h));
    std::vector<uint32_t> expected(m.preview.store);
    savePixels("preview-expected.png", expected, int(m.previewWidth), int(m.previewHeight));
    const size_t x = mismatch % w, y = mismatch / w;
    return fail(
        format("preview at %u,%u (light %d dark %d, %u x %u compared): pixel %u,%u "
               "on screen %06x, expected %06x (saved preview-captured.png, "
               "preview-expected.png)",
               m.left, m.top, m.light, m.dark, w, h, unsigned(x), unsigned(y), captured[mismatch],
               m.preview.store[y * m.previewWidth + x] & 0x00FFFFFFu));
}

// Where the dialog belongs, worked out from the owner and the screen.
bool checkPlacement() {
    RECT client{};
    GetClientRect(driver.owner, &client);
    POINT topLeft{client.left, client.top}, bottomRight{client.right, client.bottom};
    ClientToScreen(driver.owner, &topLeft);
    ClientToScreen(driver.owner, &bottomRight);
    RECT frame{};
    GetWindowRect(driver.dialog, &frame);
    const long w = frame.right - frame.left, h = frame.bottom - frame.top;
    // The width of a caption button, by which the dialog is moved left of the centre. Without a
    // system menu two thirds of it count: 36 becomes 24.
    long caption = GetSystemMetrics(SM_CXSIZE);
    if ((GetWindowLongA(driver.dialog, GWL_STYLE) & WS_SYSMENU) == 0) {
        caption -= caption / 3;
    }
    // With an owner's client area 1000 wide at x 100, a dialog 400 wide and a caption of 36, x is
    // 100 + 300 - 36 = 364. An owner narrower than the dialog adds nothing.
    long x = topLeft.x + std::max(bottomRight.x - topLeft.x - w, 0L) / 2 - caption;
    // A dialog that would pass the right edge is moved back to end at it, but not beyond 0 when it
    // is wider than the screen.
    if (x + w > GetSystemMetrics(SM_CXSCREEN)) {
        x = std::max(GetSystemMetrics(SM_CXSCREEN) - w, 0L);
    }
    // A third of the spare height goes above the dialog: with 600 to spare it starts 200 below the
    // top of the owner's client area.
    long y = topLeft.y + std::max(bottomRight.y - topLeft.y - h, 0L) / 3;
    if (y + h > GetSystemMetrics(SM_CYSCREEN)) {
        y = std::max(GetSystemMetrics(SM_CYSCREEN) - h, 0L);
    }
    if (frame.left != x || frame.top != y) {
        return fail(format("dialog at %ld,%ld, expected %ld,%ld (owner client %ld,%ld-%ld,%ld)",
                           frame.left, frame.top, x, y, topLeft.x, topLeft.y, bottomRight.x,
                           bottomRight.y));
    }
    return true;
}

// The banner's static control: the bitmap static that is not the preview.
HWND bannerControl() {
    for (HWND child = GetWindow(driver.dialog, GW_CHILD); child != nullptr;
         child = GetWindow(child, GW_HWNDNEXT)) {
        char name[16] = {};
        GetClassNameA(child, name, sizeof name);
        // The type mask removes the other style bits, so a bitmap static with additional flags is
        // still recognised.
        if (lstrcmpiA(name, "Static") == 0 && GetDlgCtrlID(child) != kPreviewId &&
            (GetWindowLongA(child, GWL_STYLE) & SS_TYPEMASK) == SS_BITMAP) {
            return child;
        }
    }
    return nullptr;
}

// The banner's frame in the template, in the dialog's client pixels.
RECT bannerFrame() {
    RECT frame{KELVORIN_BANNER_X, KELVORIN_BANNER_Y, KELVORIN_BANNER_X + KELVORIN_BANNER_WIDTH,
               KELVORIN_BANNER_Y + KELVORIN_BANNER_HEIGHT};
    // The template gives dialog units, whose size in pixels depends on the dialog's font.
    // MapDialogRect needs this dialog's handle to convert them.
    MapDialogRect(driver.dialog, &frame);
    return frame;
}

// The dialog's dots per inch as the platform gives them: its window's own
// where the platform has them per window, else the display's.
int dialogDpi() {
    using DpiForWindow = UINT(WINAPI*)(HWND);
    // Looked up at run time because older Windows versions do not export it; a direct import would
    // keep the program from starting there.
    const auto dpiForWindow = reinterpret_cast<DpiForWindow>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("user32.dll"), "GetDpiForWindow")));
    // The function gives 0 for a window that is not valid, and the display's value is then used
    // instead.
    if (dpiForWindow != nullptr && dpiForWindow(driver.dialog) != 0) {
        return int(dpiForWindow(driver.dialog));
    }
    HDC screenDc = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screenDc, LOGPIXELSY);
    ReleaseDC(nullptr, screenDc);
    return dpi;
}

// The banner shows bitmap 112 at the display's scale (its DPI), aspect
// kept, within its frame, at the frame's top-left corner: close to a
// nearest-neighbour scaling of it everywhere, and at 96 DPI the bitmap
// itself at its own size whatever the frame. own: the bitmap's own size at
// any scale (the bitmap the dialog manager gave the control).
bool checkBanner(bool own) {
    HWND banner = bannerControl();
    if (banner == nullptr) {
        return fail("no banner control");
    }
    // The bitmap is taken from the module that created the dialog, which need not be the running
    // program.
    HINSTANCE module =
        reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(driver.dialog, GWLP_HINSTANCE));
    // Width and height of 0 load the bitmap at its own size, and as a DIB section it keeps its own
    // colours instead of being converted to the screen's format.
    HBITMAP bitmap = static_cast<HBITMAP>(LoadImageA(
        module, MAKEINTRESOURCEA(KELVORIN_BANNER_BITMAP), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
    BITMAP info{};
    if (bitmap == nullptr || GetObjectA(bitmap, sizeof info, &info) == 0) {
        return fail("cannot load bitmap 112 from the module");
    }
    const int bw = info.bmWidth, bh = info.bmHeight;
    std::vector<uint32_t> picture(size_t(bw) * bh);
    BITMAPINFO header = topDown32(bw, bh);
    HDC screenDc = GetDC(nullptr);
    GetDIBits(screenDc, bitmap, 0, UINT(bh), picture.data(), &header, DIB_RGB_COLORS);
    ReleaseDC(nullptr, screenDc);
    DeleteObject(bitmap);

    // The display's scale, within the frame; at 96 DPI, or when the banner
    // must have kept the bitmap it had (own), the bitmap's own size.
    const RECT frame = bannerFrame();
    const double fw = frame.right - frame.left, fh = frame.bottom - frame.top;
    const int dpi = dialogDpi();
    const double fit = std::min(fw / bw, fh / bh);
    // For a bitmap of 200 x 50 in a frame of 300 x 90, fit is min(1.5, 1.8) = 1.5. At 120 DPI the
    // scale is 1.25 and the size 250 x 63; at 192 DPI the frame limits it to 1.5, which gives 300
    // x 75.
    const double scale = own || dpi == 96 ? 1.0 : std::min(dpi / 96.0, fit);
    const long ew = std::lround(bw * scale), eh = std::lround(bh * scale);
    // The control is the picture's size, its borders over the picture's
    // edges, as a bitmap static makes itself.
    RECT outer{}, client{};
    GetWindowRect(banner, &outer);
    GetClientRect(banner, &client);
    POINT corner{outer.left, outer.top};
    ScreenToClient(driver.dialog, &corner);
    const long ow = outer.right - outer.left, oh = outer.bottom - outer.top;
    std::printf(
        "banner: %d DPI, frame %.0f x %.0f, control %ld x %ld (bitmap %d x %d, scale %.3f)\n", dpi,
        fw, fh, ow, oh, bw, bh, scale);
    // One pixel either way is allowed for different rounding.
    if (std::labs(ow - ew) > 1 || std::labs(oh - eh) > 1) {
        return fail(
            format("the banner control is %ld x %ld, expected %ld x %ld for a frame of "
                   "%.0f x %.0f",
                   ow, oh, ew, eh, fw, fh));
    }
    if (corner.x != frame.left || corner.y != frame.top) {
        return fail(format("the banner sits at %ld,%ld, its frame at %ld,%ld", corner.x, corner.y,
                           frame.left, frame.top));
    }
    sleepMs(200);
    POINT origin{0, 0};
    ClientToScreen(banner, &origin);
    const std::vector<uint32_t> shown =
        captureScreen(RECT{origin.x, origin.y, origin.x + client.right, origin.y + client.bottom});
    const int w = client.right, h = client.bottom;
    // The border's thickness, from the offset between the window's corner and its client area.
    // meanDifference uses it to find which picture pixel lies under the first client pixel.
    const int dxBorder = int(origin.x - outer.left), dyBorder = int(origin.y - outer.top);
    // At the scale of one the control keeps the bitmap it loaded itself.
    HGDIOBJ held = reinterpret_cast<HGDIOBJ>(SendMessageA(banner, STM_GETIMAGE, IMAGE_BITMAP, 0));
    BITMAP heldInfo{};
    // Checks the bitmap that the control holds, not just the control's size, because a control can
    // be the right size and still hold the unscaled picture.
    if (held == nullptr || GetObjectA(held, sizeof heldInfo, &heldInfo) == 0 ||
        std::labs(heldInfo.bmWidth - ew) > 1 || std::labs(heldInfo.bmHeight - eh) > 1) {
        return fail(format("the banner holds a bitmap of %ld x %ld, expected %ld x %ld",
                           long(heldInfo.bmWidth), long(heldInfo.bmHeight), ew, eh));
    }
    // How the control draws the picture in its client area is its own
    // affair: at its size under the borders (Windows), or stretched into
    // the client area (wine). Each is compared with a nearest-neighbour
    // scaling of the bitmap; the closer counts.
    auto difference = [](uint32_t a, uint32_t b) {
        int d = 0;
        for (int shift = 0; shift < 24; shift += 8) {
            d += std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF));
        }
        return d / 3.0;
    };
    // Unstretched, a client pixel is shifted by the border and mapped from the expected size to
    // the bitmap's: with a border of 1, a bitmap 200 wide and a size of 300, x 149 takes column
    // 150 * 200 / 300 = 100. Stretched, the client area itself covers the whole bitmap.
    auto meanDifference = [&](bool stretched) {
        double total = 0;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const size_t px = stretched ? size_t(x * bw / w) : size_t((x + dxBorder) * bw / ew);
                const size_t py = stretched ? size_t(y * bh / h) : size_t((y + dyBorder) * bh / eh);
                total += difference(shown[size_t(y) * w + x], picture[py * bw + px] & 0x00FFFFFFu);
            }
        }
        return total / (double(w) * h);
    };
    const double mean = std::min(meanDifference(false), meanDifference(true));
    const uint32_t face = uint32_t(GetSysColor(COLOR_3DFACE));
    // A system colour has red in its lowest byte, a captured word has blue there, so the two are
    // exchanged: 0x00112233 becomes 0x00332211.
    const uint32_t faceWord = (face & 0xFFu) << 16 | (face & 0xFF00u) | (face >> 16 & 0xFFu);
    std::vector<int> faceInColumn(size_t(w), 0), faceInRow(size_t(h), 0);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const uint32_t got = shown[size_t(y) * w + x];
            if (got == faceWord) {
                ++faceInColumn[size_t(x)];
                ++faceInRow[size_t(y)];
            }
        }
    }
    // A column counts as empty when more than nine tenths of it has the dialog's background
    // colour: at a height of 50, from 46 pixels on. This finds a strip that the picture does not
    // reach, which the mean over the whole area could hide.
    const int emptyColumns = int(std::count_if(faceInColumn.begin(), faceInColumn.end(),
                                               [h](int n) { return n * 10 > h * 9; }));
    const int emptyRows = int(
        std::count_if(faceInRow.begin(), faceInRow.end(), [w](int n) { return n * 10 > w * 9; }));
    std::printf(
        "banner: mean difference from nearest-neighbour %.1f, %d empty columns, %d empty "
        "rows\n",
        mean, emptyColumns, emptyRows);
    // The mean leaves room for smoother scaling than nearest-neighbour, while one empty row or
    // column is enough to fail.
    if (mean > 12 || emptyColumns > 0 || emptyRows > 0) {
        savePixels("banner-captured.png", shown, w, h);
        return fail(
            format("the banner is not bitmap 112 scaled: mean difference %.1f, %d empty "
                   "columns, %d empty rows (saved banner-captured.png)",
                   mean, emptyColumns, emptyRows));
    }
    return true;
}

// The preview control changes size, as the dialog manager does it when the
// dialog moves to a screen of another scale, and the dialog is told of the
// new scale with WM_DPICHANGED. The preview must follow.
bool rescale(const std::string& value) {
    // Takes a size such as "300x240". These are the control's outer measures; the model is later
    // given the client size read back from it.
    int width = 0, height = 0;
    if (std::sscanf(value.c_str(), "%dx%d", &width, &height) != 2 || width <= 0 || height <= 0) {
        return fail("bad rescale size " + value);
    }
    SetWindowPos(item(kPreviewId), nullptr, 0, 0, width, height,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    // What the control's move uncovered is painted first; the paints that
    // follow the new scale are counted from here.
    if (!syncWithDialog() || !waitUntilPainted()) {
        return false;
    }
    // Read after the first wait, so the paints caused by the new control size do not count.
    const long paintsBefore = modulePaintCount();
    RECT frame{};
    GetWindowRect(driver.dialog, &frame);
    HDC screenDc = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screenDc, LOGPIXELSX);
    ReleaseDC(nullptr, screenDc);
    // The DPI given is the display's present one and the rectangle is the dialog's present frame,
    // so a dialog that adopts that rectangle stays where it is. What changes is the preview
    // control.
    SendMessageA(driver.dialog, WM_DPICHANGED, MAKEWPARAM(dpi, dpi),
                 reinterpret_cast<LPARAM>(&frame));
    if (!syncWithDialog() || !waitUntilPainted()) {
        return false;
    }
    const long paints = modulePaintCount() - paintsBefore;
    RECT control{};
    GetClientRect(item(kPreviewId), &control);
    // The model follows only after the dialog has finished. Its answer decides how many paints
    // were due: one if size or position changed, none otherwise.
    const bool changed = driver.model.resize(control.right, control.bottom);
    // Computed once and drawn once: each draw of the preview is a BitBlt of
    // the module's.
    if (paints != (changed ? 1 : 0)) {
        return fail(format("the preview was drawn %ld times after the rescale, expected %d", paints,
                           changed ? 1 : 0));
    }
    for (bool horizontal : {true, false}) {
        // Made after the model's resize, so that it carries the new maximum.
        const Axis a = axis(horizontal);
        const SCROLLINFO info = scrollInfo(item(a.id));
        if (uint32_t(info.nMax) != a.maximum) {
            return fail(format("%s scroll range 0..%d after the resize, expected 0..%u", a.name,
                               info.nMax, a.maximum));
        }
        if (!checkPosition(a)) {
            return false;
        }
    }
    return true;
}

// Prints the sizes that the scale decides.
bool reportLayout() {
    // Prints for a reader or a calling script and checks nothing, so the step succeeds in any
    // case. Without a banner control its size is printed as 0 x 0.
    RECT dialogFrame{}, preview{}, banner{};
    GetWindowRect(driver.dialog, &dialogFrame);
    GetClientRect(item(kPreviewId), &preview);
    if (HWND b = bannerControl()) {
        GetClientRect(b, &banner);
    }
    HDC screenDc = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screenDc, LOGPIXELSX);
    ReleaseDC(nullptr, screenDc);
    const RECT frame = bannerFrame();
    std::printf(
        "layout: %d DPI, dialog %ld x %ld, preview control %ld x %ld, preview %u x %u, "
        "banner frame %ld x %ld, banner %ld x %ld\n",
        dpi, dialogFrame.right - dialogFrame.left, dialogFrame.bottom - dialogFrame.top,
        preview.right, preview.bottom, driver.model.previewWidth, driver.model.previewHeight,
        frame.right - frame.left, frame.bottom - frame.top, banner.right, banner.bottom);
    std::fflush(stdout);
    return true;
}

// The preview as it has settled on the screen: once the dialog has painted,
// two captures 100 ms apart that agree (what was drawn reaches the screen
// when the window system flushes it).
bool capture(const std::string& path) {
    // Does not consult the model, so it also works without an input and after method 2, where
    // checkPreview refuses.
    if (!syncWithDialog() || !waitUntilPainted()) {
        return false;
    }
    sleepMs(300);
    const RECT screen = previewScreenRect();
    std::vector<uint32_t> shown = captureScreen(screen);
    for (int attempt = 0; attempt < 50; ++attempt) {
        sleepMs(100);
        std::vector<uint32_t> again = captureScreen(screen);
        if (again == shown) {
            return savePixels(path, shown, screen.right - screen.left, screen.bottom - screen.top);
        }
        // The newer capture becomes the one to compare with, so two neighbouring captures have to
        // agree, not a late one with the first.
        shown.swap(again);
    }
    return fail("the preview on screen did not settle");
}

bool screenshot(const std::string& path) {
    // Waits a fixed time and captures once, without testing whether the picture has settled. The
    // dialog's frame and caption are included.
    sleepMs(300);
    RECT frame{};
    GetWindowRect(driver.dialog, &frame);
    return savePixels(path, captureScreen(frame), frame.right - frame.left,
                      frame.bottom - frame.top);
}

// The host's filter rectangle, for reference=.
bool setSelection(const std::string& value) {
    reference::Run& r = driver.model.selection;
    long long top = 0, left = 0, bottom = 0, right = 0;
    // The order is top, left, bottom, right. The rectangle is used by writeReference alone; the
    // model's preview runs do not take it over.
    if (std::sscanf(value.c_str(), "%lld,%lld,%lld,%lld", &top, &left, &bottom, &right) != 4) {
        return fail("bad selection " + value);
    }
    r.hasFilterRect = true;
    r.filterTop = top;
    r.filterLeft = left;
    r.filterBottom = bottom;
    r.filterRight = right;
    return true;
}

// The result OK must give: the reference's full run from the input.
bool writeReference(const std::string& path) {
    const DialogModel& m = driver.model;
    if (!m.hasInput || m.method != 1) {
        return fail("reference= needs input= and method 1");
    }
    // Fresh copies of the input, so nothing that earlier preview runs left in the model's buffers
    // reaches the result.
    Image document, work;
    document.copyFrom(m.backup);
    work.copyFrom(m.backup);
    // Starts from the selection to keep its rectangle and then takes the sliders' values as they
    // stand at this step, so reference= belongs after the last slider step.
    reference::Run run = m.selection;
    run.light = m.light;
    run.dark = m.dark;
    const PixelBuffer* result =
        reference::runPasses(run, m.backup.buffer, document.buffer, work.buffer);
    // Copied while document and work still exist, since the result may lie in one of them.
    std::vector<uint32_t> pixels(result->pixels, result->pixels + result->pixelCount);
    return savePixels(path, pixels, int(result->width), int(result->height));
}

// Each change goes from the message to the painted preview inside the one
// sent message, so its round trip is the time the user waits.
bool benchSlider(const std::string& value) {
    long count = 0;
    if (!parseNumber(value, count) || count <= 0) {
        return fail("bad bench-slider count " + value);
    }
    HWND control = item(kLightId);
    std::vector<double> ms;
    LARGE_INTEGER frequency, before, after;
    QueryPerformanceFrequency(&frequency);
    for (long i = 0; i < count; ++i) {
        // Alternates between 16 and 17, so each message brings a changed value; a repeated one
        // might cost the dialog nothing. From the starting value 8 the first target is 16.
        const int32_t target = driver.model.light == 16 ? 17 : 16;
        // Moves the slider before the clock starts, so the time covers only the dialog's handling
        // of the notification.
        SendMessageA(control, TBM_SETPOS, TRUE, target);
        QueryPerformanceCounter(&before);
        SendMessageA(driver.dialog, WM_HSCROLL, MAKEWPARAM(TB_THUMBPOSITION, target),
                     reinterpret_cast<LPARAM>(control));
        QueryPerformanceCounter(&after);
        driver.model.light = target;
        ms.push_back(double(after.QuadPart - before.QuadPart) * 1000.0 /
                     double(frequency.QuadPart));
    }
    std::vector<double> sorted = ms;
    std::sort(sorted.begin(), sorted.end());
    double sum = 0;
    for (double v : ms) {
        sum += v;
    }
    const SCROLLINFO h = scrollInfo(item(kHorizontalId));
    const SCROLLINFO v = scrollInfo(item(kVerticalId));
    std::printf(
        "bench-slider: document %dx%d, %ld Light changes (Light 16/17, Dark %d, Method "
        "%d): min %.2f ms, median %.2f ms, mean %.2f ms, max %.2f ms\n",
        h.nMax + int(driver.model.visibleWidth), v.nMax + int(driver.model.visibleHeight), count,
        driver.model.dark, driver.model.method, sorted.front(), sorted[sorted.size() / 2],
        sum / double(ms.size()), sorted.back());
    std::fflush(stdout);
    return true;
}

bool waitForDialogEnd() {
    // Allows at least 30 seconds, because after OK the dialog may have work to do before its
    // window goes.
    for (int i = 0; i < 3000; ++i) {
        if (!IsWindow(driver.dialog)) {
            driver.dialogEnded = true;
            return true;
        }
        sleepMs(10);
    }
    return fail("the dialog did not close");
}

bool endDialog(const std::string& how) {
    if (how == "ok" || how == "cancel") {
        // Posted so that this thread is not held while the dialog acts on the click;
        // waitForDialogEnd does the waiting, with a limit.
        PostMessageA(item(how == "ok" ? IDOK : IDCANCEL), BM_CLICK, 0, 0);
    } else if (how == "esc") {
        GUITHREADINFO gui{};
        gui.cbSize = sizeof(gui);
        GetGUIThreadInfo(driver.dialogThread, &gui);
        // Escape is sent to the control with the focus, as from a keyboard. The dialog's message
        // loop turns it into a cancel there.
        HWND focus = gui.hwndFocus != nullptr ? gui.hwndFocus : driver.dialog;
        PostMessageA(focus, WM_KEYDOWN, VK_ESCAPE, 1);
        PostMessageA(focus, WM_KEYUP, VK_ESCAPE, 1 | (3u << 30));
    } else {
        // What the caption's close box sends.
        PostMessageA(driver.dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
    }
    return waitForDialogEnd();
}

// Waits, looking every millisecond, until the dialog and its controls have
// painted themselves for the first time (the dialog paints its preview
// before it is validated), and notes when.
void noteDialogShown(HWND dialog) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Ends when the painting is done, when the window is gone or after 60 seconds. The time is
    // noted in each of these cases.
    while (IsWindow(dialog) && paintPending(dialog) &&
           std::chrono::steady_clock::now() < deadline) {
        sleepMs(1);
    }
    driver.shownAt = std::chrono::steady_clock::now();
}

// Looks for the dialog every millisecond so that shownAt is close to the moment it appeared. Gives
// up when the run has ended or after 300 seconds.
bool waitForDialog() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(300);
    while (std::chrono::steady_clock::now() < deadline) {
        HWND found = findDialog();
        if (found != nullptr && IsWindowVisible(found)) {
            // Set before anything below calls item, which looks up controls through it.
            driver.dialog = found;
            driver.dialogThread = GetWindowThreadProcessId(found, nullptr);
            noteDialogShown(found);
            // Let the first paint, and with it the first preview, happen.
            sleepMs(300);
            RECT control{};
            GetClientRect(item(kPreviewId), &control);
            // The model takes the control's real size, which depends on the display's scale, and
            // computes the preview that the dialog shows on opening.
            driver.model.open(control.right, control.bottom);
            if (!driver.model.hasInput) {
                // Without the document the ranges come from the scroll bars.
                driver.model.leftMax = uint32_t(scrollInfo(item(kHorizontalId)).nMax);
                driver.model.topMax = uint32_t(scrollInfo(item(kVerticalId)).nMax);
                driver.model.left = uint32_t(scrollInfo(item(kHorizontalId)).nPos);
                driver.model.top = uint32_t(scrollInfo(item(kVerticalId)).nPos);
            }
            return true;
        }
        if (driver.runEnded) {
            return fail("the dialog did not appear");
        }
        sleepMs(1);
    }
    return fail("the dialog did not appear in time");
}

bool watchForNoDialog() {
    // Success means that the whole run went by without a visible dialog, so this step lasts until
    // finishDialogDriver is called, and steps after it run only then.
    while (!driver.runEnded) {
        // A dialog whose creation fails exists for a moment, never shown.
        HWND found = findDialog();
        if (found != nullptr && IsWindowVisible(found)) {
            // The unexpected dialog is closed from here because driver.dialog was not set, and
            // play closes only the dialog it finds there.
            PostMessageA(found, WM_SYSCOMMAND, SC_CLOSE, 0);
            return fail("the dialog appeared");
        }
        sleepMs(20);
    }
    return true;
}

// The steps handled before the dialog lookup work without a dialog, also after it has closed. The
// first of the others waits for it to appear.
bool playStep(const Step& step) {
    const std::string& n = step.name;
    if (n == "input") {
        return true;  // loaded before the run
    }
    if (n == "wait") {
        long ms = 0;
        if (!parseNumber(step.value, ms)) {
            return fail("bad wait " + step.value);
        }
        sleepMs(int(ms));
        return true;
    }
    if (n == "reference") {
        return writeReference(step.value);
    }
    if (n == "selection") {
        return setSelection(step.value);
    }
    if (n == "no-dialog") {
        return watchForNoDialog();
    }
    if (driver.dialog == nullptr && !waitForDialog()) {
        return false;
    }
    // After the end driver.dialog still holds the old handle, so the test above does not start a
    // second search.
    if (driver.dialogEnded) {
        return fail("step " + n + " after the dialog ended");
    }
    if (n == "light" || n == "dark" || n == "method") {
        return moveSlider(n, step.value);
    }
    if (n == "lightkey" || n == "darkkey" || n == "methodkey") {
        return pressSliderKey(n, step.value);
    }
    if (n == "hscroll" || n == "vscroll") {
        return sendScroll(n[0] == 'h', step.value);
    }
    if (n == "hclick" || n == "vclick") {
        return clickScrollBar(n[0] == 'h', step.value);
    }
    if (n == "hdrag" || n == "vdrag") {
        return dragThumb(n[0] == 'h', step.value);
    }
    if (n == "check-controls") {
        return checkControls();
    }
    if (n == "check-preview") {
        return checkPreview();
    }
    if (n == "check-placement") {
        return checkPlacement();
    }
    if (n == "check-banner") {
        if (!step.value.empty() && step.value != "own") {
            return fail("bad check-banner=" + step.value);
        }
        return checkBanner(step.value == "own");
    }
    if (n == "rescale") {
        return rescale(step.value);
    }
    if (n == "report-layout") {
        return reportLayout();
    }
    if (n == "capture") {
        return capture(step.value);
    }
    if (n == "screenshot") {
        return screenshot(step.value);
    }
    if (n == "bench-slider") {
        return benchSlider(step.value);
    }
    // Only ok, cancel, esc and close are left here, since parseScript has refused unknown names.
    return endDialog(n);
}

// The body of the script's thread. The first failing step ends the script, and its name and value
// are put before the message.
void play() {
    for (const Step& step : driver.steps) {
        if (!playStep(step)) {
            driver.error = "step " + step.name + (step.value.empty() ? "" : "=" + step.value) +
                           ": " + driver.error;
            break;
        }
    }
    // A failed step, or a script without an end, must not leave the run
    // waiting for a user.
    if (driver.dialog != nullptr && IsWindow(driver.dialog)) {
        if (driver.error.empty()) {
            driver.error = "the script ended with the dialog still open";
        }
        PostMessageA(driver.dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
    }
}

}  // namespace

// Starts the script for the run that the caller makes next, with ownerWindow as the dialog's
// owner. Returns false with a message, and starts no thread, when a driver is running, the script
// has an unknown step or an input cannot be read.
bool startDialogDriver(const std::string& script, void* ownerWindow, std::string& error) {
    if (driver.running) {
        error = "the driver is already running";
        return false;
    }
    // Everything from the last script is reset before the new thread exists, so it cannot see an
    // old dialog handle or an old runEnded.
    driver.steps.clear();
    driver.error.clear();
    driver.model = DialogModel();
    driver.dialog = nullptr;
    driver.dialogEnded = false;
    driver.shownAt = {};
    driver.runEnded = false;
    driver.owner = static_cast<HWND>(ownerWindow);
    if (!parseScript(script, driver.steps, error)) {
        return false;
    }
    // Inputs are read here, not in playStep, so a bad file is reported before the run. With
    // several input steps the last one read is the model's document.
    for (const Step& step : driver.steps) {
        if (step.name == "input" && !loadInput(step.value)) {
            error = driver.error;
            return false;
        }
    }
    driver.running = true;
    driver.thread = std::thread(play);
    return true;
}

// Must follow each successful start: std::thread ends the program if it is destroyed or assigned
// while still joinable. Returns true when the script left no error.
bool finishDialogDriver(std::string& error) {
    if (!driver.running) {
        error = "the driver is not running";
        return false;
    }
    // Set before the join. Without it a script waiting in watchForNoDialog would not end, and the
    // join would not return.
    driver.runEnded = true;
    driver.thread.join();
    driver.running = false;
    error = driver.error;
    return error.empty();
}

// Gives false while no dialog has been seen since the last start, because startDialogDriver sets
// the time back to its zero value.
bool dialogShownAt(std::chrono::steady_clock::time_point& when) {
    when = driver.shownAt;
    return when != std::chrono::steady_clock::time_point{};
}
