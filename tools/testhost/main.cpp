// Test host: loads a filter module the way a real host does and runs it on
// a PNG image through the host simulator.
//
//   testhost [options] --module Kelvorin.8bf input.png [output.png]
//
// Exit code 0 when the result word is the expected one and the run left no
// host block outstanding, no bad free and no byte written past a row of
// outData; 1 otherwise; 2 for a usage or file error.
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "tools/hostsim/HostSimulator.h"
#include "tools/testhost/FaultSweep.h"
#include "tools/testhost/ModuleDrawWatch.h"
#include "tools/testhost/ModuleHeapWatch.h"
#include "tools/testhost/PngIo.h"
#include "tools/testhost/ResourceWatch.h"
#ifdef TESTHOST_HAS_PROPERTY_LIST
#include "tools/testhost/PropertyList.h"
#endif
#ifdef TESTHOST_HAS_DIALOG_DRIVER
#include "tools/testhost/DialogDriver.h"
#endif

namespace {

// The parsed command line. parseArguments fills it once, main adds the owner window to `host`, and
// the cycles then read it. The defaults describe one full run with result word 0 expected. In the
// int fields set to -1 that value means "not asked for", so 0 stays usable as a real request, such
// as selector 0 or an expectation of no allocations.
struct Settings {
    std::string module;
    std::string input;
    std::string output;
    std::string expectImage;
    std::string expectCrop;  // a PNG the document must hold at (cropX, cropY)
    int cropX = 0;
    int cropY = 0;
    std::string generate;  // WxH: a generated document instead of a PNG
    int claimWidth = -1;   // a document size told to the module, pixels not held
    int claimHeight = -1;
    std::string dialogScript;
    // Handed whole to the simulator in main, and to the sweep through runSweep. Options that
    // change the simulated host go in here; what the test host does around the run stays in the
    // other fields.
    hostsim::HostOptions host;
    int selector = -1;  // call only this selector
    int expectResult = 0;
    int expectAllocations = -1;    // the AllocateBlock calls each run must make; -1: any
    bool expectUnchanged = false;  // each run must leave the document as it began
    int cycles = 1;                // load, run and unload this many times
    std::string sweep;             // a fault sweep instead of one run per cycle
    bool watchResources = false;   // GDI, USER and memory must not grow over the cycles
    bool watchDialog = false;      // nor while the dialog stays open
    // 1 << 20 is 1,048,576 bytes, the 1 MiB that the usage text quotes. Both the cycle watch and
    // the open-dialog watch get this slack.
    uint64_t memorySlack = 1 << 20;
    bool commonControls = true;
    bool unregisterTrackbar = false;
    bool quiet = false;
    bool checkProgress = false;     // the full run's reports must move as they should
    bool reportMemory = false;      // print the peak of host blocks held at once
    bool reportDialogTime = false;  // print the time from Start to the dialog on screen
    bool checksum = false;          // print a checksum of the document after the run
    // Kept outside `host` because it is armed for each run through a hook on the module's image
    // loading; 0 leaves the hook unset.
    int refuseAfterImage = 0;       // refuse the Nth allocation after the module loads an image
    int dialogUnitsPercent = 100;   // the module's dialog units as for a font this much larger
};

// The defaults quoted in this text are written out by hand, so a default changed in Settings or in
// the host options has to be changed here too. It goes to stderr, which keeps stdout for the
// measurements.
void usage() {
    std::fprintf(stderr,
                 "usage: testhost --module FILE [options] (input.png | --generate WxH) "
                 "[output.png]\n"
                 "  --tile WxH            output tile size (default 64x64)\n"
                 "  --row-padding N       bytes past each row of outData (default 7)\n"
                 "  --no-big              offer only the 16-bit coordinate fields\n"
                 "  --no-suite            offer no basic suite\n"
                 "  --older-host          a host without a basic suite, as the older hosts are:\n"
                 "                        buffer procs of count 8, whole-image tiles, no row\n"
                 "                        padding, no bigDocumentData, requests served from\n"
                 "                        plane 0, column bytes 0 (the options below refine it)\n"
                 "  --buffer-procs N      numBufferProcs of the buffer procs; -1: none\n"
                 "  --no-handle-procs     offer no handle procs\n"
                 "  --tile-kind KIND      given (--tile), whole, square, swapped or zero\n"
                 "  --bgra                keep the pixels as B, G, R, A\n"
                 "  --clip                clip requests past the edge instead of failing them\n"
                 "  --grant KIND[:N]      grant larger, shifted, shorter or empty rectangles than\n"
                 "                        asked for (from the Nth advanceState on)\n"
                 "  --copy-back-at-next-request  take outData back only at the next request\n"
                 "  --out-column-bytes N  the outColumnBytes an older host keeps (default 0)\n"
                 "  --no-advance          offer no advanceState\n"
                 "  --filter-case N --planes N --layer-planes N\n"
                 "  --filter-rect T,L,B,R the selection (default the whole image)\n"
                 "  --refuse-alloc N      refuse the Nth AllocateBlock\n"
                 "  --alloc-limit BYTES   refuse blocks past this many bytes in use\n"
                 "  --refuse-alloc-after-image N  refuse the Nth allocation after the module's\n"
                 "                        first LoadImageA of a run (the banner's bitmap)\n"
                 "  --cancel-at N         the Nth abort test reports a cancel\n"
                 "  --cancel-after MS     abort tests report a cancel from MS milliseconds after\n"
                 "                        the first progress report of 0 (the full run's start);\n"
                 "                        prints how long Start took to return after that\n"
                 "  --check-progress      the full run's reports: one total, rising, below it,\n"
                 "                        at most 1/32 of it apart; prints their spacing\n"
                 "  --fail-advance N:CODE the Nth advanceState returns CODE\n"
                 "  --selector N          call only selector N\n"
                 "  --expect-result N     the result word expected (default 0)\n"
                 "  --expect-image FILE   the document must end equal to FILE\n"
                 "  --expect-crop X,Y FILE  the document's block of FILE's size at X,Y must\n"
                 "                        end equal to FILE (a preview captured with --dialog)\n"
                 "  --expect-unchanged    each run must leave the document as it began\n"
                 "  --expect-allocations N  each run must make N AllocateBlock calls\n"
                 "  --claim-size WxH      tell the module the document is WxH (pixels not held)\n"
                 "  --report-memory       print the most bytes of host blocks the module held at\n"
                 "                        once, and that as a multiple of width x height x 4\n"
                 "  --report-dialog-time  print the time from the Start call to the dialog on\n"
                 "                        screen, painted (with --dialog)\n"
                 "  --checksum            print a checksum of the document's planes after the run\n"
                 "  --cycles N            load, run and unload N times\n"
                 "  --sweep KIND          in each cycle, a fault at every call a run makes:\n"
                 "                        refuse-alloc, fail-advance (code of --fail-advance)\n"
                 "                        or cancel\n"
                 "  --watch-resources     fail if GDI or USER objects or memory grow from the\n"
                 "                        first cycle to the last\n"
                 "  --watch-dialog        the same while the dialog stays open\n"
                 "  --memory-slack BYTES  memory growth taken for noise (default 1 MiB)\n"
                 "  --dialog SCRIPT       drive the module's dialog\n"
                 "  --dialog-units-scale PERCENT  the module's MapDialogRect answers as for a\n"
                 "                        dialog font of other metrics: sizes scaled\n"
                 "  --no-common-controls  do not register the common controls\n"
                 "  --unregister-trackbar remove the trackbar class before Start\n"
                 "  --quiet\n");
}

// Reads two decimal numbers around one separator and accepts the text only if nothing follows the
// second: "64x32" gives 64 and 32, while "64x32px" and "64,32" are rejected when the separator is
// 'x'. A sign is allowed, so callers that need a range test it themselves. `a` may already be
// overwritten when the result is false, so callers use the pair only after true.
bool parsePair(const char* text, char separator, int& a, int& b) {
    char* end = nullptr;
    a = int(std::strtol(text, &end, 10));
    if (*end != separator) {
        return false;
    }
    // `end + 1` is worked out before strtol stores the new end, so one pointer can serve as both
    // the start and the result.
    b = int(std::strtol(end + 1, &end, 10));
    return *end == '\0';
}

// The value that `name` stands for in a table of names.
template <typename Kind, size_t count>
bool lookUp(const std::string& name, const std::pair<const char*, Kind> (&names)[count],
            Kind& kind) {
    // Names match exactly, upper and lower case being distinct. `kind` is written only on a match,
    // so an unknown name leaves the caller's setting as it was.
    for (const auto& entry : names) {
        if (name == entry.first) {
            kind = entry.second;
            return true;
        }
    }
    return false;
}

// Stores straight into `host` and returns whether the name was known. parseArguments therefore
// calls it inside the option's condition and leaves that branch empty.
bool parseTileKind(const std::string& kind, hostsim::HostOptions& host) {
    using hostsim::TileKind;
    const std::pair<const char*, TileKind> names[] = {{"given", TileKind::given},
                                                      {"whole", TileKind::whole},
                                                      {"square", TileKind::square},
                                                      {"swapped", TileKind::swapped},
                                                      {"zero", TileKind::zero}};
    return lookUp(kind, names, host.tileKind);
}

// KIND or KIND:N.
bool parseGrant(const std::string& text, hostsim::HostOptions& host) {
    using hostsim::GrantKind;
    const std::pair<const char*, GrantKind> names[] = {{"larger", GrantKind::larger},
                                                       {"shifted", GrantKind::shifted},
                                                       {"shorter", GrantKind::shorter},
                                                       {"empty", GrantKind::empty}};
    const size_t colon = text.find(':');
    // "larger:3" gives grantFrom 3, and plain "larger" gives 0. When there is no colon, find
    // returns npos, and substr(0, npos) below takes the whole text as the name.
    host.grantFrom = colon == std::string::npos ? 0 : std::atoi(text.c_str() + colon + 1);
    return lookUp(text.substr(0, colon), names, host.grant);
}

// Turns the arguments into Settings in two passes. The first applies only --older-host, the second
// goes through all options and collects what is not an option as file names. False means main
// prints the usage and exits with 2.
bool parseArguments(int argc, char** argv, Settings& s) {
    std::vector<std::string> positional;
    // The older host's personality first, so that every other option refines it.
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--older-host") {
            // This replaces the whole of `s.host`, which is why it cannot wait for the second
            // pass: "--tile 32x32 --older-host" would otherwise lose its tile size. The other
            // fields of Settings are untouched.
            s.host = hostsim::olderStyleHost();
        }
    }
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Steps `i` on to the option's value, or gives null at the end of the arguments without
        // moving. It stands behind the name test in each && chain, so a value is consumed only by
        // the option that matched. If the value is missing or does not parse, the chain falls
        // through to the "bad option" branch, because `arg` still holds the option's name with its
        // leading dash.
        auto next = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        const char* value = nullptr;
        int a = 0, b = 0;
        if (arg == "--module" && (value = next())) {
            s.module = value;
        } else if (arg == "--tile" && (value = next()) && parsePair(value, 'x', a, b)) {
            s.host.tileWidth = int16(a);
            s.host.tileHeight = int16(b);
        } else if (arg == "--row-padding" && (value = next())) {
            s.host.rowPadding = std::atoi(value);
        } else if (arg == "--no-big") {
            s.host.bigDocument = false;
        } else if (arg == "--no-suite") {
            s.host.basicSuite = false;
        } else if (arg == "--older-host") {
            // Taken before every other option (see below).
        } else if (arg == "--buffer-procs" && (value = next())) {
            s.host.bufferProcsCount = int16(std::atoi(value));
        } else if (arg == "--no-handle-procs") {
            s.host.handleProcs = false;
        } else if (arg == "--tile-kind" && (value = next()) && parseTileKind(value, s.host)) {
        } else if (arg == "--bgra") {
            s.host.bgra = true;
        } else if (arg == "--clip") {
            s.host.clipRequests = true;
        } else if (arg == "--grant" && (value = next()) && parseGrant(value, s.host)) {
        } else if (arg == "--copy-back-at-next-request") {
            s.host.copyBackOnReturn = false;
        } else if (arg == "--out-column-bytes" && (value = next())) {
            s.host.outColumnBytesValue = std::atoi(value);
        } else if (arg == "--no-advance") {
            s.host.advanceState = false;
        } else if (arg == "--filter-case" && (value = next())) {
            s.host.filterCase = int16(std::atoi(value));
        } else if (arg == "--planes" && (value = next())) {
            s.host.planes = int16(std::atoi(value));
        } else if (arg == "--layer-planes" && (value = next())) {
            s.host.outLayerPlanes = int16(std::atoi(value));
        } else if (arg == "--filter-rect" && (value = next())) {
            VRect& r = s.host.filterRect;
            // All four numbers are needed, in the order top, left, bottom, right, which is not the
            // x, y order of the other options. With fewer than four, parsing ends here, so
            // useFilterRect is not set for a half-read rectangle.
            if (std::sscanf(value, "%d,%d,%d,%d", &r.top, &r.left, &r.bottom, &r.right) != 4) {
                return false;
            }
            s.host.useFilterRect = true;
        } else if (arg == "--refuse-alloc" && (value = next())) {
            s.host.refuseAllocationAt = std::atoi(value);
        } else if (arg == "--refuse-alloc-after-image" && (value = next())) {
            s.refuseAfterImage = std::atoi(value);
        } else if (arg == "--alloc-limit" && (value = next())) {
            s.host.allocationLimit = std::strtoull(value, nullptr, 10);
        } else if (arg == "--cancel-at" && (value = next())) {
            s.host.cancelAtAbortTest = std::atoi(value);
        } else if (arg == "--cancel-after" && (value = next())) {
            s.host.cancelAfterMilliseconds = std::atof(value);
        } else if (arg == "--check-progress") {
            s.checkProgress = true;
        } else if (arg == "--report-memory") {
            s.reportMemory = true;
        } else if (arg == "--report-dialog-time") {
            s.reportDialogTime = true;
        } else if (arg == "--checksum") {
            s.checksum = true;
        } else if (arg == "--fail-advance" && (value = next()) && parsePair(value, ':', a, b)) {
            // The pair is N:CODE. "3:-1" makes the third advanceState return -1, since parsePair
            // accepts a sign.
            s.host.failAdvanceAt = a;
            s.host.failAdvanceCode = int16(b);
        } else if (arg == "--selector" && (value = next())) {
            s.selector = std::atoi(value);
        } else if (arg == "--expect-result" && (value = next())) {
            s.expectResult = std::atoi(value);
        } else if (arg == "--expect-image" && (value = next())) {
            s.expectImage = value;
        } else if (arg == "--expect-crop" && (value = next()) && parsePair(value, ',', a, b) &&
                   a >= 0 && b >= 0 && (value = next())) {
            // This option takes two arguments, "10,20" and then the file, so its condition calls
            // next() twice. Negative positions are refused there; blockDiffers relies on that when
            // it turns x and y into unsigned indexes.
            s.cropX = a;
            s.cropY = b;
            s.expectCrop = value;
        } else if (arg == "--expect-unchanged") {
            s.expectUnchanged = true;
        } else if (arg == "--expect-allocations" && (value = next())) {
            s.expectAllocations = std::atoi(value);
        } else if (arg == "--generate" && (value = next())) {
            s.generate = value;
        } else if (arg == "--claim-size" && (value = next()) && parsePair(value, 'x', a, b)) {
            s.claimWidth = a;
            s.claimHeight = b;
        } else if (arg == "--cycles" && (value = next())) {
            s.cycles = std::atoi(value);
        } else if (arg == "--sweep" && (value = next()) && isSweepKind(value)) {
            // isSweepKind has already accepted the name, so an unknown kind ends as a bad option
            // before any module is loaded.
            s.sweep = value;
        } else if (arg == "--watch-resources") {
            s.watchResources = true;
        } else if (arg == "--watch-dialog") {
            s.watchDialog = true;
        } else if (arg == "--memory-slack" && (value = next())) {
            s.memorySlack = std::strtoull(value, nullptr, 10);
        } else if (arg == "--dialog-units-scale" && (value = next())) {
            s.dialogUnitsPercent = std::atoi(value);
        } else if (arg == "--dialog" && (value = next())) {
            s.dialogScript = value;
        } else if (arg == "--no-common-controls") {
            s.commonControls = false;
        } else if (arg == "--unregister-trackbar") {
            s.unregisterTrackbar = true;
        } else if (arg == "--quiet") {
            s.quiet = true;
        } else if (!arg.empty() && arg[0] != '-') {
            // File names are only collected here. What they mean depends on --generate, which may
            // come later on the command line, so they are assigned after the loop.
            positional.push_back(arg);
        } else {
            std::fprintf(stderr, "testhost: bad option %s\n", arg.c_str());
            return false;
        }
    }
    // With --generate there is no input file, so the single name allowed is the output. Without it
    // the first name is the input and is required, and a second one is the output.
    if (!s.generate.empty()) {
        if (positional.size() > 1)
            return false;
        if (positional.size() == 1)
            s.output = positional[0];
    } else {
        if (positional.empty() || positional.size() > 2)
            return false;
        s.input = positional[0];
        if (positional.size() == 2)
            s.output = positional[1];
    }
    return !s.module.empty();
}

// A smooth pattern with some texture, so that transfer faults show.
bool generateDocument(const std::string& size, int planeCount, hostsim::Document& document) {
    // A size of zero is accepted and leaves the loops with nothing to do; a negative one, which
    // parsePair lets through, is refused here.
    int width = 0, height = 0;
    if (!parsePair(size.c_str(), 'x', width, height) || width < 0 || height < 0) {
        return false;
    }
    // The loop below takes pointers into planes 0, 1 and 2, so at least three must exist whatever
    // count was asked for.
    document = hostsim::Document(width, height, planeCount < 3 ? 3 : planeCount);
    // Row by row, so that documents of a gigapixel are made in seconds.
    for (int32_t y = 0; y < height; ++y) {
        // Widened before multiplying: at 50000 x 50000 the last rows start near 2.5 billion, past
        // what a 32-bit int holds.
        const size_t row = size_t(y) * size_t(width);
        uint8_t* red = document.planes[0].data() + row;
        uint8_t* green = document.planes[1].data() + row;
        uint8_t* blue = document.planes[2].data() + row;
        for (int32_t x = 0; x < width; ++x) {
            // Each value keeps only its low 8 bits, so the ramps wrap: at x = 40, y = 10 red is
            // 290 - 256 = 34. As both coordinates enter the three formulas, a shift by a column or
            // a row changes the pixels.
            red[x] = uint8_t(x * 7 + y);
            green[x] = uint8_t((x ^ y) * 3);
            blue[x] = uint8_t(y * 5 + (x >> 3));
        }
        for (size_t p = 3; p < document.planes.size(); ++p) {
            uint8_t* plane = document.planes[p].data() + row;
            for (int32_t x = 0; x < width; ++x) {
                // The plane number is added so that two extra planes differ at the same pixel, and
                // a mix-up between them shows.
                plane[x] = uint8_t(x + y * 11 + int(p));
            }
        }
    }
    return true;
}

// Default handling is enough, as the window only has to exist as an owner and paint its
// background. Nothing posts a quit message when it is destroyed.
LRESULT CALLBACK ownerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(window, message, wParam, lParam);
}

// The document window a real host would give as the dialog's owner: client
// area 1000 x 700 at screen position 100, 50.
HWND createOwnerWindow() {
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = ownerProc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "KelvorinTestHost";
    windowClass.hbrBackground = HBRUSH(GetStockObject(GRAY_BRUSH));
    RegisterClassA(&windowClass);
    RECT frame = {100, 50, 1100, 750};
    const DWORD style = WS_OVERLAPPEDWINDOW;
    // Grows the rectangle by the caption and borders, so that the 1000 x 700 area stays the client
    // area. Without it the frame would be taken out of those sizes. FALSE says that the window has
    // no menu bar.
    AdjustWindowRect(&frame, style, FALSE);
    HWND window = CreateWindowA("KelvorinTestHost", "Kelvorin test host", style, frame.left,
                                frame.top, frame.right - frame.left, frame.bottom - frame.top,
                                nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    ShowWindow(window, SW_SHOWNORMAL);
    // Paints the window at once instead of leaving WM_PAINT to a later message loop, so it is
    // drawn before the module is called.
    UpdateWindow(window);
    return window;
}

// Decides whether the module may be run at all and under which exported name. It works from the
// property list alone, before main loads the module for execution. In a build without property
// list support it accepts the module and leaves the default name in `entryPoint`.
bool checkProperties(const std::string& module, int16 filterCase, std::string& entryPoint) {
    entryPoint = "PluginMain";
#ifdef TESTHOST_HAS_PROPERTY_LIST
    FilterProperties properties;
    std::string error;
    if (!readFilterProperties(module.c_str(), properties, error)) {
        std::fprintf(stderr, "testhost: %s\n", error.c_str());
        return false;
    }
    // Like a real host, only the entry point named for this host's machine.
    if (!filterOfferedFor(properties, filterCase, error, kThisHostMachine)) {
        std::fprintf(stderr, "testhost: filter not offered: %s\n", error.c_str());
        return false;
    }
    entryPoint = entryPointFor(properties, kThisHostMachine);
#else
    (void)module;
    (void)filterCase;
#endif
    return true;
}

// FNV-1a over every plane: compares documents too large to keep twice.
uint64_t documentChecksum(const hostsim::Document& document) {
    // The multiplication is meant to wrap at 64 bits, which unsigned arithmetic guarantees. Only
    // the plane bytes enter, in plane order, and not the width or height, so equal sums say
    // something only about documents of the same shape.
    uint64_t hash = 14695981039346656037ull;
    for (const std::vector<uint8_t>& plane : document.planes) {
        for (uint8_t byte : plane) {
            hash = (hash ^ byte) * 1099511628211ull;
        }
    }
    return hash;
}

// The full run's reports, from its first (0, total) to the last of that
// total: rising, below the total, at most 1/32 of it apart, and, when the
// run completed, reaching its last 1/32. Prints how they were spaced.
bool checkFullRunProgress(const hostsim::HostSimulator& host, bool completed) {
    // Finds the first report with `done` 0, follows the reports from there while they rise under
    // the same total, and judges the stretch it has walked. `completed` is false for a run that
    // ended with an error or a cancel, which may stop short of the end.
    const std::vector<hostsim::ProgressCall>& calls = host.progressCalls;
    size_t first = 0;
    while (first < calls.size() && calls[first].done != 0) {
        ++first;
    }
    if (first == calls.size()) {
        std::fprintf(stderr, "testhost: no full-run progress report\n");
        return false;
    }
    const int32 total = calls[first].total;
    // The 1 makes up for the integer division and keeps small totals usable: a total of 3200
    // allows steps of 101, and a total of 20 allows steps of 1.
    const int32 allowed = total / 32 + 1;
    size_t last = first;
    int32 widest = 0;
    double longest = 0;
    bool ok = total > 0;
    // A report that repeats, falls back or has another total ends the walk without failing it
    // here. The damage shows in the test below: of 0, 100, 200, 150 with total 3200 the walk stops
    // at 200, and a completed run then fails because 3000 are left and 101 allowed.
    while (last + 1 < calls.size() && calls[last + 1].total == total &&
           calls[last + 1].done > calls[last].done) {
        widest = std::max(widest, calls[last + 1].done - calls[last].done);
        // The times are read with the indexes of the reports, so progressTimes has to hold one
        // entry per entry of progressCalls.
        longest = std::max(longest, host.progressTimes[last + 1] - host.progressTimes[last]);
        ++last;
    }
    // Reaching the total itself is a failure too: the last report has to stay below it, yet within
    // one allowed step of it if the run completed.
    if (calls[last].done >= total || widest > allowed ||
        (completed && total - calls[last].done > allowed)) {
        ok = false;
    }
    std::printf(
        "full-run progress: %zu reports of total %d, widest step %d (allowed %d), "
        "last %d, longest interval %.2f ms over %.2f ms\n",
        last - first + 1, total, widest, allowed, calls[last].done, longest,
        host.progressTimes[last] - host.progressTimes[first]);
    if (!ok) {
        std::fprintf(stderr,
                     "testhost: the full run's progress reports do not move as they "
                     "should\n");
    }
    return ok;
}

// The module's peak of host memory against one copy of the document at 4
// bytes a pixel.
void reportMemory(const hostsim::Document& document, uint64_t peakBytes, int16 result) {
    // Computed in double, so a claimed or generated size in the gigapixels cannot overflow. For
    // 1000 x 500 pixels one copy is 2,000,000 bytes, and a peak of 5,000,000 prints as 2.500. An
    // empty document prints 0.000 instead of dividing by zero.
    const double copy = double(document.width) * double(document.height) * 4.0;
    std::printf(
        "memory: document %dx%d (%.1f MP), result %d, peak %llu bytes of host blocks held at "
        "once, %.3f x one 4-byte copy (%.0f bytes)\n",
        document.width, document.height, double(document.width) * document.height / 1e6, result,
        static_cast<unsigned long long>(peakBytes), copy > 0 ? double(peakBytes) / copy : 0.0,
        copy);
    std::fflush(stdout);
}

// The time from the Start call to the dialog on screen, and the part of it
// until the last progress report before the dialog (the read pass's).
void reportDialogTime(const hostsim::HostSimulator& host,
                      std::chrono::steady_clock::time_point shown) {
    using Milliseconds = std::chrono::duration<double, std::milli>;
    // Both moments are turned into milliseconds since host.began(), so that they can be compared
    // with the entries of progressTimes.
    const double start = Milliseconds(host.startCalledAt - host.began()).count();
    const double dialog = Milliseconds(shown - host.began()).count();
    // Starts at the Start call, so a run with no report before the dialog shows 0 for the read
    // pass. With Start at 5, the dialog at 85 and reports at 20, 60 and 120, the line says 80.0
    // ms, of which 55.0 to the last report.
    double readPass = start;
    for (double t : host.progressTimes) {
        if (t < dialog) {
            readPass = std::max(readPass, t);
        }
    }
    std::printf(
        "start-to-dialog: %.1f ms from the Start call to the dialog on screen, of which %.1f "
        "ms to the last progress report before it (the read pass)\n",
        dialog - start, readPass - start);
    std::fflush(stdout);
}

// Copies into the request what a sweep needs from the settings. The owner is taken from `s.host`,
// so main must have created the window first. The document is passed as const and keeps its pixels
// for the next cycle.
bool runSweep(const Settings& s, PluginMainProc entry, const hostsim::Document& document) {
    SweepRequest request;
    request.kind = s.sweep;
    request.host = s.host;
    request.claimWidth = s.claimWidth;
    request.claimHeight = s.claimHeight;
    request.dialogScript = s.dialogScript;
    request.owner = s.host.ownerWindow;
    return runFaultSweep(entry, request, document);
}

// How many pixels of `crop` differ from the document's block at (x, y), all
// three colour planes compared; reports the count and the first of them. A
// block that does not fit in the document counts as all different.
size_t blockDiffers(const hostsim::Document& document, const hostsim::Document& crop, int x, int y,
                    const std::string& name) {
    // The sums are made in 64 bits because x and y come from the command line and could overflow
    // an int near its limit.
    if (int64_t(x) + crop.width > document.width || int64_t(y) + crop.height > document.height) {
        std::fprintf(stderr, "testhost: %s (%d x %d) does not fit in the document at %d,%d\n",
                     name.c_str(), crop.width, crop.height, x, y);
        // The extra 1 keeps the answer above zero even for a crop without pixels, since the caller
        // takes 0 to mean equal.
        return size_t(crop.width) * size_t(crop.height) + 1;
    }
    size_t differing = 0;
    for (int32_t cy = 0; cy < crop.height; ++cy) {
        for (int32_t cx = 0; cx < crop.width; ++cx) {
            // Two indexes for one pixel, each using its own image's width. For a block at 10,20 in
            // a document 100 wide, crop pixel 2,3 is document index 23 * 100 + 12 = 2312.
            const size_t at = size_t(y + cy) * size_t(document.width) + size_t(x + cx);
            const size_t in = size_t(cy) * size_t(crop.width) + size_t(cx);
            bool same = true;
            for (int plane = 0; plane < 3; ++plane) {
                same = same && document.planes[plane][at] == crop.planes[plane][in];
            }
            // Tested before the count goes up, so only the first differing pixel is printed.
            if (!same && differing == 0) {
                std::fprintf(stderr, "testhost: the document at %d,%d differs from %s at %d,%d\n",
                             x + cx, y + cy, name.c_str(), cx, cy);
            }
            differing += same ? 0 : 1;
        }
    }
    if (differing > 0) {
        std::fprintf(stderr, "testhost: %zu of %d x %d pixels differ from %s\n", differing,
                     crop.width, crop.height, name.c_str());
    }
    return differing;
}

}  // namespace

// Prepares the document, the window classes and the owner window, runs the load, call and unload
// cycles, then stops the watches, writes the output and compares it with the expected images. A
// failed expectation clears `ok` and leads to exit code 1 at the end, while a setup or file error
// returns 2 on the spot.
int main(int argc, char** argv) {
    Settings s;
    if (!parseArguments(argc, argv, s)) {
        usage();
        return 2;
    }
    hostsim::Document document;
    std::string error;
    // Never below three, since the comparisons and the generator work on three colour planes; more
    // are made when the host options ask for them.
    const int planeCount = std::max<int>(3, std::max(s.host.planes, s.host.outLayerPlanes));
    if (!s.generate.empty() ? !generateDocument(s.generate, planeCount, document)
                            : !readPng(s.input, planeCount, document, error)) {
        // Only readPng fills `error`, so an empty text at this point means that the generated size
        // was refused.
        std::fprintf(stderr, "testhost: %s\n", error.empty() ? "bad --generate" : error.c_str());
        return 2;
    }
    if (s.commonControls) {
        INITCOMMONCONTROLSEX controls = {sizeof(controls), ICC_BAR_CLASSES | ICC_STANDARD_CLASSES};
        InitCommonControlsEx(&controls);
    }
    if (s.unregisterTrackbar) {
        // Has to follow the registration above, or there would be no class to remove. A window
        // class belongs to the module that registered it, hence the handle of comctl32.dll and not
        // of this program.
        UnregisterClassA(TRACKBAR_CLASSA, GetModuleHandleA("comctl32.dll"));
    }
    std::string entryPoint;
    if (!checkProperties(s.module, s.host.filterCase, entryPoint)) {
        return 2;
    }
    HWND owner = createOwnerWindow();
    // Set before a simulator or sweep is built, as both take the owner from these options.
    s.host.ownerWindow = owner;

    bool ok = true;
    // Hashing a very large document takes time, so it is done only on request. The sum is taken
    // once, and later cycles are held against this same starting state, not against the cycle
    // before.
    const uint64_t originalChecksum = s.expectUnchanged ? documentChecksum(document) : 0;
    ResourceWatch watch(s.memorySlack);
    OpenDialogWatch dialogWatch(s.memorySlack);
    if (s.watchDialog) {
        // Started ahead of the cycles because the samples have to be taken while the module's call
        // is still busy with its dialog.
        dialogWatch.start(owner);
    }
    // The first failing cycle is the last one run, so its messages are not buried under those of
    // later cycles.
    for (int cycle = 0; cycle < s.cycles && ok; ++cycle) {
        HMODULE module = LoadLibraryA(s.module.c_str());
        if (module == nullptr) {
            std::fprintf(stderr, "testhost: cannot load %s (%lu)\n", s.module.c_str(),
                         GetLastError());
            return 2;
        }
        // Repeated after each load because FreeLibrary at the end of a cycle ends the validity of
        // the handle. It comes before the entry point is called, so that the module's first
        // allocations and drawing calls are already covered.
        watchModuleHeap(module);
        watchModuleDrawing(module);
        scaleModuleDialogUnits(s.dialogUnitsPercent);
        auto entry = reinterpret_cast<PluginMainProc>(
            reinterpret_cast<void*>(GetProcAddress(module, entryPoint.c_str())));
        if (entry == nullptr) {
            std::fprintf(stderr, "testhost: no entry point %s\n", entryPoint.c_str());
            return 2;
        }
        if (!s.sweep.empty()) {
            // The sweep makes its own runs and drives the dialog from the script in its request,
            // so the single run below and its dialog driver are passed over.
            ok = runSweep(s, entry, document) && ok;
            FreeLibrary(module);
            continue;
        }
#ifdef TESTHOST_HAS_DIALOG_DRIVER
        // The driver must be waiting before the module is called: the call does not return until
        // the dialog is closed, and closing it is the driver's work.
        if (!s.dialogScript.empty() && !startDialogDriver(s.dialogScript, owner, error)) {
            std::fprintf(stderr, "testhost: dialog driver: %s\n", error.c_str());
            return 2;
        }
#endif
        int16 result = 0;
        // The heap watch gets the same refusal number as the simulator has in `s.host`. It is
        // reset before the run, so the counts read afterwards belong to this cycle.
        resetModuleHeapWatch(s.host.refuseAllocationAt);
        {
            // The simulator lives in a block of its own, so it is gone before the document is
            // hashed and before the module is unloaded.
            hostsim::HostSimulator host(document, s.host);
            if (s.claimWidth >= 0) {
                host.claimDocumentSize(s.claimWidth, s.claimHeight);
            }
            if (s.refuseAfterImage > 0) {
                const int n = s.refuseAfterImage;
                // The hook holds a reference to `host`, which dies at the end of this block. That
                // is why it is cleared right after the call, even if the module loaded no image; a
                // hook left behind would reach a dead object in a later cycle.
                onNextModuleImageLoad([&host, n] { host.refuseAllocationFromNow(n); });
            }
            // With a selector given, one call is made and its result word judged; otherwise the
            // simulator goes through the filter's whole sequence.
            result = s.selector >= 0 ? host.call(entry, int16(s.selector)) : host.runFilter(entry);
            onNextModuleImageLoad(nullptr);
            const size_t heapBlocks = moduleHeapBlocksLive();
            // A handle made is a leak: the older host never frees its handles.
            const bool clean = host.outstandingBlocks() == 0 && host.badFrees == 0 &&
                               host.paddingFaults == 0 && host.lockFaults == 0 &&
                               host.handlesMade == 0 && heapBlocks == 0;
            if (!s.quiet) {
                std::printf(
                    "result=%d advance=%d progress=%zu aborts=%d allocations=%d refused=%d "
                    "heap=%d peak=%llu outstanding=%zu badfrees=%d padding=%d\n",
                    result, host.advanceCalls, host.progressCalls.size(), host.abortTests,
                    host.allocationCalls, host.refusedAllocations, moduleHeapAllocations(),
                    static_cast<unsigned long long>(host.peakBytes), host.outstandingBlocks(),
                    host.badFrees, host.paddingFaults);
            }
            // Both conditions have to hold. A run that is meant to fail, with its error code given
            // by --expect-result, still fails the test if it leaves a block behind.
            if (!clean || result != s.expectResult) {
                std::fprintf(stderr,
                             "testhost: cycle %d: result %d (expected %d), %zu blocks "
                             "outstanding, %zu heap blocks, %d bad frees, %d padding faults, %d "
                             "lock faults, %d handles made\n",
                             cycle, result, s.expectResult, host.outstandingBlocks(), heapBlocks,
                             host.badFrees, host.paddingFaults, host.lockFaults, host.handlesMade);
                ok = false;
            }
            // A negative time means that no abort test was answered with a cancel. For a full run
            // begun at 10 ms, answered at 260 and returned at 275, the line reads 250.00 and
            // 15.00.
            if (host.cancelAnsweredAt >= 0) {
                std::printf(
                    "cancel: the abort test said yes %.2f ms into the full run, Start "
                    "returned %.2f ms later\n",
                    host.cancelAnsweredAt - host.computationStartedAt,
                    host.cancelReturnedAt - host.cancelAnsweredAt);
            }
            if (s.reportMemory) {
                reportMemory(document, host.peakBytes, result);
            }
#ifdef TESTHOST_HAS_DIALOG_DRIVER
            std::chrono::steady_clock::time_point shown;
            if (s.reportDialogTime && !s.dialogScript.empty() && dialogShownAt(shown)) {
                reportDialogTime(host, shown);
            }
#endif
            // Only a run that ended with noErr must have reported close to its total; a cancelled
            // one is judged on its steps alone.
            if (s.checkProgress && !checkFullRunProgress(host, result == noErr)) {
                ok = false;
            }
            // Compares the host's AllocateBlock calls only; blocks from the module's own heap are
            // counted apart as "heap" in the line above.
            if (s.expectAllocations >= 0 && host.allocationCalls != s.expectAllocations) {
                std::fprintf(stderr, "testhost: cycle %d: %d allocations (expected %d)\n", cycle,
                             host.allocationCalls, s.expectAllocations);
                ok = false;
            }
        }
        if (s.checksum) {
            std::printf("checksum: %016llx\n",
                        static_cast<unsigned long long>(documentChecksum(document)));
        }
        if (s.expectUnchanged && documentChecksum(document) != originalChecksum) {
            std::fprintf(stderr, "testhost: cycle %d: the document changed\n", cycle);
            ok = false;
        }
#ifdef TESTHOST_HAS_DIALOG_DRIVER
        // Called once the module has returned and while it is still loaded. A script that did not
        // go through fails the cycle even if the result word was right.
        if (!s.dialogScript.empty() && !finishDialogDriver(error)) {
            std::fprintf(stderr, "testhost: dialog driver: %s\n", error.c_str());
            ok = false;
        }
#endif
        FreeLibrary(module);
        if (s.watchResources) {
            // Taken after the unload, so that a sample holds what stays in the process between
            // cycles and not what a loaded module rightly owns.
            watch.sample();
        }
    }
    // Left out after a failure, since the loop then stopped early and the samples do not cover the
    // cycles asked for.
    if (s.watchResources && ok) {
        ok = watch.check("cycles");
    }
    if (s.watchDialog) {
        // The watching thread fills the samples that check reads, so it is stopped first, and also
        // before the owner window it was given is destroyed. The call to check stands left of &&
        // so that its comparison is printed even if `ok` is already false.
        dialogWatch.stop();
        ok = dialogWatch.check("dialog") && ok;
    }
    DestroyWindow(owner);

    // Written whatever `ok` says, so the picture of a failed run can be looked at.
    if (!s.output.empty() && !writePng(s.output, document, error)) {
        std::fprintf(stderr, "testhost: %s\n", error.c_str());
        return 2;
    }
    if (!s.expectImage.empty()) {
        hostsim::Document expected;
        if (!readPng(s.expectImage, planeCount, expected, error)) {
            std::fprintf(stderr, "testhost: %s\n", error.c_str());
            return 2;
        }
        // Only the colour planes count: extra planes are cut from both sides before the
        // comparison. The cut is made on a copy, so `document` keeps its planes.
        expected.planes.resize(3);
        hostsim::Document got = document;
        got.planes.resize(3);
        if (!(got == expected)) {
            std::fprintf(stderr, "testhost: the document differs from %s\n", s.expectImage.c_str());
            ok = false;
        }
    }
    if (!s.expectCrop.empty()) {
        hostsim::Document crop;
        if (!readPng(s.expectCrop, 3, crop, error)) {
            std::fprintf(stderr, "testhost: %s\n", error.c_str());
            return 2;
        }
        // Called before `ok` is looked at, so the differing pixels are reported even when an
        // earlier check has failed.
        ok = blockDiffers(document, crop, s.cropX, s.cropY, s.expectCrop) == 0 && ok;
    }
    return ok ? 0 : 1;
}
