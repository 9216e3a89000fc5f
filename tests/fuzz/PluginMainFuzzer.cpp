// Drives the module through its entry point with a host whose every choice
// comes from the input: document and selection sizes, tile sizes (0 and
// negative included), row lengths, plane counts, filter cases, 16- or 32-bit
// coordinates, a claimed document size, out rectangles changed inside
// advanceState (also to rectangles outside the document), refused memory,
// host errors and cancels at any call; hosts without a basic suite with their
// quirks (buffer procs of any count or none, requests served from plane 0,
// column bytes 0, tile hints of every kind, B, G, R, A pixels, clipped
// requests, outData taken back only at the next request), and row bytes
// shorter than a row. The parameters dialog is scripted too:
// OK, Cancel or no dialog, Light, Dark and Method, and preview refreshes at
// chosen positions. One input makes one to three filter runs while the
// module stays loaded.
//
// After every run it checks what a host relies on: every block given back
// (host blocks, buffers unlocked before their free, process-heap blocks),
// no handle made, no bad free, no byte written past a row of outData (nor
// past the host's buffer, under AddressSanitizer), progress within its
// total, a known result word, and a document that, when the result is 0, is
// either untouched or completely written, never part of each.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "entry/PluginMain.h"
#include "host/HostMemory.h"
#include "run/DocumentBuffer.h"
#include "run/FilterWorkspace.h"
#include "run/PreviewComputation.h"
#include "tests/support/DialogStub.h"
#include "tools/hostsim/HostSimulator.h"

namespace {

using hostsim::Document;
using hostsim::HostOptions;
using hostsim::HostSimulator;

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "fuzz invariant broken: %s\n", what);
    std::abort();
}

// The host refuses to hold more than this at once, as a 32-bit host runs out
// of address space; it keeps claimed documents small enough to walk quickly.
constexpr uint64_t kHostMemoryCap = uint64_t(8) << 20;

int16 pickTileSize(FuzzedDataProvider& in) {
    static const int16 table[] = {0, -1, -64, INT16_MIN, 1,   2,   3,
                                  5, 16, 31,  64,        100, 256, INT16_MAX};
    if (in.ConsumeBool()) {
        return table[in.ConsumeIntegralInRange<size_t>(0, std::size(table) - 1)];
    }
    return in.ConsumeIntegral<int16>();
}

int32 pickClaimedExtent(FuzzedDataProvider& in, int32 held) {
    const int32 table[] = {0,     1,      held,  held + 1, held > 0 ? held - 1 : 0,
                           16384, 32767,  32768, 40000,    65535,
                           65536, 1 << 20};
    if (in.ConsumeBool()) {
        return table[in.ConsumeIntegralInRange<size_t>(0, std::size(table) - 1)];
    }
    // Larger extents only make longer walks of empty tile rows (a document
    // of width 0) or are refused before any allocation.
    return in.ConsumeIntegralInRange<int32>(-(1 << 20), 1 << 20);
}

// A change the host makes to the out rectangle at one advanceState call
// (call 0: at every call).
struct RectChange {
    int call;
    int kind;
    int32 a, b, c, d;
};

VRect applyChange(const RectChange& change, const VRect& r) {
    switch (change.kind) {
        case 0:  // moved
            return VRect{r.top + change.a % 9, r.left + change.b % 9, r.bottom + change.a % 9,
                         r.right + change.b % 9};
        case 1:  // anywhere, inverted and outside the document included
            return VRect{change.a, change.b, change.c, change.d};
        case 2:
            return VRect{0, 0, 0, 0};
        case 3:  // the upper left part
            return VRect{r.top, r.left, r.top + (r.bottom - r.top) / 2,
                         r.left + (r.right - r.left) / 2};
        default:  // grown on every side
            return VRect{r.top - 1 - change.a % 4, r.left - 1 - change.b % 4,
                         r.bottom + 1 + change.c % 4, r.right + 1 + change.d % 4};
    }
}

struct PreviewStep {
    int32_t light, dark, method;
    uint32_t left, top;
};

// What the scripted dialog does.
struct DialogScript {
    intptr_t result = 1;
    int32_t light = 8, dark = 8, method = 1;
    std::vector<PreviewStep> previews;
};

struct RunPlan {
    Document document;
    HostOptions options;
    bool claim = false;
    int32 claimWidth = 0, claimHeight = 0;
    bool dropProgress = false;
    bool dropAbort = false;
    std::vector<RectChange> changes;
    DialogScript dialog;
    std::vector<int16> extraSelectors;
};

int32_t pickIterations(FuzzedDataProvider& in, int32_t most) {
    return in.ConsumeIntegralInRange<int32_t>(0, most);
}

RunPlan planRun(FuzzedDataProvider& in) {
    RunPlan plan;
    const bool large = in.ConsumeBool();
    const int32 width = in.ConsumeIntegralInRange<int32>(0, large ? 260 : 40);
    const int32 height = in.ConsumeIntegralInRange<int32>(0, large ? 260 : 40);
    const int heldPlanes = in.ConsumeIntegralInRange<int>(3, 5);
    plan.document = Document(width, height, heldPlanes);
    const uint8_t seed = in.ConsumeIntegral<uint8_t>();
    for (int p = 0; p < heldPlanes; ++p) {
        for (int32 y = 0; y < height; ++y) {
            for (int32 x = 0; x < width; ++x) {
                plan.document.at(p, x, y) =
                    uint8_t((x * 29 + y * 13 + p * 71 + (x * y >> 3)) ^ seed);
            }
        }
    }

    HostOptions& o = plan.options;
    o.tileWidth = pickTileSize(in);
    o.tileHeight = pickTileSize(in);
    o.rowPadding = in.ConsumeIntegralInRange<int32_t>(0, 40);
    o.bigDocument = in.ConsumeBool();
    o.basicSuite = in.ConsumeIntegralInRange<int>(0, 15) != 0;
    o.advanceState = in.ConsumeIntegralInRange<int>(0, 15) != 0;
    o.filterCase = in.ConsumeIntegralInRange<int16>(-2, 7);
    o.planes = in.ConsumeIntegralInRange<int16>(-1, 6);
    o.outLayerPlanes = in.ConsumeIntegralInRange<int16>(-1, 6);
    o.useFilterRect = in.ConsumeBool();
    if (o.useFilterRect) {
        o.filterRect.top = in.ConsumeIntegralInRange<int32>(-8, height + 8);
        o.filterRect.left = in.ConsumeIntegralInRange<int32>(-8, width + 8);
        o.filterRect.bottom = in.ConsumeIntegralInRange<int32>(-8, height + 8);
        o.filterRect.right = in.ConsumeIntegralInRange<int32>(-8, width + 8);
    }
    o.refuseAllocationAt = in.ConsumeIntegralInRange<int>(0, 6);
    o.refuseCode = in.ConsumeIntegral<int32>();
    o.allocationLimit =
        in.ConsumeBool() ? in.ConsumeIntegralInRange<uint64_t>(1, kHostMemoryCap) : kHostMemoryCap;
    o.cancelAtAbortTest = in.ConsumeIntegralInRange<int>(0, 300);
    o.failAdvanceAt = in.ConsumeIntegralInRange<int>(0, 600);
    // 0 makes a call that succeeds but hands over no data.
    o.failAdvanceCode = in.ConsumeIntegral<int16>();

    plan.claim = in.ConsumeIntegralInRange<int>(0, 3) == 0;
    if (plan.claim) {
        plan.claimWidth = pickClaimedExtent(in, width);
        plan.claimHeight = pickClaimedExtent(in, height);
    }
    // Rows shorter than the rectangle's now and then.
    if (in.ConsumeIntegralInRange<int>(0, 7) == 0) {
        o.rowPadding = -in.ConsumeIntegralInRange<int32_t>(1, 8);
    }
    // A host without a basic suite, now and then with its quirks.
    if (!o.basicSuite || in.ConsumeIntegralInRange<int>(0, 3) == 0) {
        o.basicSuite = false;
        static const int16 counts[] = {-1, 0, 3, 4, 5, 7, 8};
        o.bufferProcsCount = counts[in.ConsumeIntegralInRange<size_t>(0, std::size(counts) - 1)];
        o.handleProcs = in.ConsumeBool();
        o.servePlaneZero = in.ConsumeBool();
        o.columnBytesZero = in.ConsumeBool();
        // The value one host keeps in the protected-transparency case, where
        // three planes are asked for.
        const int16 planeCount = o.filterCase <= 2 ? o.planes : o.outLayerPlanes;
        o.outColumnBytesValue = in.ConsumeBool() && planeCount >= 3 ? 3 : 0;
        o.tileKind = static_cast<hostsim::TileKind>(in.ConsumeIntegralInRange<int>(0, 4));
        o.bgra = in.ConsumeBool();
        o.clipRequests = in.ConsumeBool();
        o.copyBackOnReturn = in.ConsumeBool();
    }
    // The process heap knows no cap here: a claimed document, which may be
    // huge, takes the host's buffer procs, which have one.
    if (plan.claim && !o.basicSuite && o.bufferProcsCount < 4) {
        o.bufferProcsCount = 8;
    }
    plan.dropProgress = in.ConsumeIntegralInRange<int>(0, 15) == 0;
    plan.dropAbort = in.ConsumeIntegralInRange<int>(0, 15) == 0;

    const int changeCount = in.ConsumeIntegralInRange<int>(0, 4);
    for (int i = 0; i < changeCount; ++i) {
        RectChange c;
        c.call = in.ConsumeIntegralInRange<int>(0, 64);
        c.kind = in.ConsumeIntegralInRange<int>(0, 4);
        c.a = in.ConsumeIntegralInRange<int32>(-80, 340);
        c.b = in.ConsumeIntegralInRange<int32>(-80, 340);
        c.c = in.ConsumeIntegralInRange<int32>(-80, 340);
        c.d = in.ConsumeIntegralInRange<int32>(-80, 340);
        // A rectangle of its own at every call would make every tile as
        // large as that rectangle: slow, and nothing new.
        if (c.kind == 1 && c.call == 0) {
            c.call = 1;
        }
        plan.changes.push_back(c);
    }

    DialogScript& d = plan.dialog;
    static const intptr_t results[] = {0, 1, -1, 2};
    d.result = results[in.ConsumeIntegralInRange<size_t>(0, std::size(results) - 1)];
    // Many iterations only on small documents: the passes' arithmetic is
    // tested elsewhere, here only their calls and buffers matter. A claimed
    // document is there for its size, so it gets at most one of each.
    const bool heavy = !large && !plan.claim && in.ConsumeIntegralInRange<int>(0, 7) == 0;
    const int32_t most = heavy ? 32 : plan.claim ? 1 : 3;
    const int previewCount = in.ConsumeIntegralInRange<int>(0, 3);
    for (int i = 0; i < previewCount; ++i) {
        PreviewStep step;
        step.light = pickIterations(in, most);
        step.dark = pickIterations(in, most);
        step.method = in.ConsumeIntegralInRange<int32_t>(1, 2);
        step.left = in.ConsumeIntegral<uint32_t>();
        step.top = in.ConsumeIntegral<uint32_t>();
        d.previews.push_back(step);
    }
    d.light = pickIterations(in, most);
    d.dark = pickIterations(in, most);
    d.method = in.ConsumeIntegralInRange<int32_t>(1, 2);

    const int extras = in.ConsumeIntegralInRange<int>(0, 3);
    for (int i = 0; i < extras; ++i) {
        plan.extraSelectors.push_back(in.ConsumeIntegralInRange<int16>(-1, 6));
    }
    return plan;
}

// documentBuffer as the write pass found it: the image the module sends back.
struct Snapshot {
    bool taken = false;
    uint32_t width = 0, height = 0;
    std::vector<uint32_t> pixels;
    size_t firstWriteRequest = 0;
};

uint32_t previewMax(uint32_t extent) {
    return extent > kPreviewSize ? extent - kPreviewSize : 0;
}

// The scripted dialog: previews as the real dialog computes them, then the
// chosen parameters and result.
intptr_t runScriptedDialog(FilterWorkspace& w, const DialogScript& script) {
    w.previewLeftMax = previewMax(documentBuffer.width);
    w.previewTopMax = previewMax(documentBuffer.height);
    for (const PreviewStep& step : script.previews) {
        w.light = step.light;
        w.dark = step.dark;
        w.method = step.method;
        w.previewLeft = w.previewLeftMax != 0 ? step.left % (w.previewLeftMax + 1) : 0;
        w.previewTop = w.previewTopMax != 0 ? step.top % (w.previewTopMax + 1) : 0;
        computePreview(w);
    }
    w.light = script.light;
    w.dark = script.dark;
    w.method = script.method;
    return script.result;
}

VRect moduleFilterRect(HostSimulator& host, const HostOptions& o) {
    if (o.bigDocument) {
        return host.bigDocument().filterRect32;
    }
    const Rect16& r = host.record().filterRect;
    return VRect{r.top, r.left, r.bottom, r.right};
}

// Copies plane p of the snapshot into the expected document over rect, cut to
// the document and to the buffer.
void overlay(Document& expected, const Snapshot& snap, int plane, const VRect& rect) {
    static const int pixelByte[] = {2, 1, 0};
    const int32 top = std::max<int32>(rect.top, 0);
    const int32 left = std::max<int32>(rect.left, 0);
    // Each minimum is at most a 32-bit rectangle edge, so it fits again.
    const int32 bottom = static_cast<int32>(
        std::min<int64_t>({int64_t(rect.bottom), int64_t(expected.height), int64_t(snap.height)}));
    const int32 right = static_cast<int32>(
        std::min<int64_t>({int64_t(rect.right), int64_t(expected.width), int64_t(snap.width)}));
    for (int32 y = top; y < bottom; ++y) {
        for (int32 x = left; x < right; ++x) {
            const uint32_t pixel = snap.pixels[size_t(y) * snap.width + x];
            expected.at(plane, x, y) = uint8_t(pixel >> (8 * pixelByte[plane]));
        }
    }
}

bool knownResult(int16 result, const HostOptions& o) {
    switch (result) {
        case noErr:
        case filterBadParameters:
        case userCanceledErr:
        case memFullErr:
        case paramErr:
            return true;
        default:
            return result == o.failAdvanceCode;
    }
}

void checkHost(const HostSimulator& host) {
    if (host.outstandingBlocks() != 0) {
        fail("a host block is outstanding");
    }
    if (heldOlderStyleBlocks() != 0) {
        fail("a block of the buffer procs or the process heap is outstanding");
    }
    if (host.lockFaults != 0) {
        fail("a buffer was freed while locked, or unlocked while not");
    }
    if (host.handlesMade != 0) {
        fail("a handle was made (one host never frees them)");
    }
    if (host.badFrees != 0) {
        fail("a block the host did not hand out was freed");
    }
    if (host.paddingFaults != 0) {
        fail("a byte past a row of outData was written");
    }
}

// With KELVORIN_FUZZ_TRACE set, each run's plan is printed, for turning a
// finding into a regression test.
void trace(const RunPlan& p) {
    if (std::getenv("KELVORIN_FUZZ_TRACE") == nullptr) {
        return;
    }
    const HostOptions& o = p.options;
    std::fprintf(stderr,
                 "run: document %dx%d (%zu planes), tile %dx%d, padding %d, big %d, suite %d, "
                 "advance %d, filterCase %d, planes %d, layerPlanes %d\n",
                 p.document.width, p.document.height, p.document.planes.size(), o.tileWidth,
                 o.tileHeight, o.rowPadding, o.bigDocument, o.basicSuite, o.advanceState,
                 o.filterCase, o.planes, o.outLayerPlanes);
    if (!o.basicSuite) {
        std::fprintf(stderr,
                     "  older host: buffer procs %d, handles %d, plane 0 %d, column bytes 0 %d "
                     "(out %d), tile kind %d, bgra %d, clip %d, copy back on return %d\n",
                     o.bufferProcsCount, o.handleProcs, o.servePlaneZero, o.columnBytesZero,
                     o.outColumnBytesValue, int(o.tileKind), o.bgra, o.clipRequests,
                     o.copyBackOnReturn);
    }
    if (o.useFilterRect) {
        std::fprintf(stderr, "  filter rect %d,%d,%d,%d\n", o.filterRect.top, o.filterRect.left,
                     o.filterRect.bottom, o.filterRect.right);
    }
    std::fprintf(stderr,
                 "  refuse alloc %d (code %d), limit %llu, cancel at %d, fail advance %d (code "
                 "%d), claim %d %dx%d, drop progress %d abort %d\n",
                 o.refuseAllocationAt, o.refuseCode,
                 static_cast<unsigned long long>(o.allocationLimit), o.cancelAtAbortTest,
                 o.failAdvanceAt, o.failAdvanceCode, p.claim, p.claimWidth, p.claimHeight,
                 p.dropProgress, p.dropAbort);
    for (const RectChange& c : p.changes) {
        std::fprintf(stderr, "  change at call %d: kind %d (%d, %d, %d, %d)\n", c.call, c.kind, c.a,
                     c.b, c.c, c.d);
    }
    std::fprintf(stderr, "  dialog result %d, light %d dark %d method %d, %zu previews\n",
                 int(p.dialog.result), p.dialog.light, p.dialog.dark, p.dialog.method,
                 p.dialog.previews.size());
}

void runOnce(const RunPlan& plan) {
    trace(plan);
    Document document = plan.document;
    const Document original = document;
    HostOptions options = plan.options;
    const bool changed = !plan.changes.empty();
    if (changed) {
        const std::vector<RectChange> changes = plan.changes;
        options.alterOutRect = [changes](const VRect& r, int call) {
            VRect out = r;
            for (const RectChange& c : changes) {
                if (c.call == 0 || c.call == call) {
                    out = applyChange(c, out);
                }
            }
            return out;
        };
    }
    bool dialogDone = false;
    intptr_t dialogResult = -2;
    Snapshot snap;
    HostSimulator* current = nullptr;
    options.observeAdvance = [&](int) {
        if (dialogDone && !snap.taken) {
            snap.taken = true;
            snap.width = documentBuffer.width;
            snap.height = documentBuffer.height;
            if (documentBuffer.pixels != nullptr) {
                snap.pixels.assign(documentBuffer.pixels,
                                   documentBuffer.pixels + documentBuffer.pixelCount);
            } else {
                snap.width = snap.height = 0;
            }
            snap.firstWriteRequest = current->requests.size();
        }
    };
    teststub::dialogBehaviour = [&](FilterWorkspace& w) {
        dialogResult = runScriptedDialog(w, plan.dialog);
        dialogDone = true;
        return dialogResult;
    };

    HostSimulator host(document, options);
    current = &host;
    if (plan.claim) {
        host.claimDocumentSize(plan.claimWidth, plan.claimHeight);
    }
    if (plan.dropProgress) {
        host.record().progressProc = nullptr;
    }
    if (plan.dropAbort) {
        host.record().abortProc = nullptr;
    }
    const int16 result = host.runFilter(PluginMain);

    checkHost(host);
    if (!knownResult(result, options)) {
        fail("the result word is no code of the module or the host");
    }
    for (const hostsim::ProgressCall& p : host.progressCalls) {
        if (p.total <= 0 || p.done < 0 || p.done > p.total) {
            fail("progress outside its total");
        }
    }

    // The read pass and the dialog never change the document.
    if (!snap.taken && !(document == original)) {
        fail("the document changed before the write pass");
    }
    if (result == noErr && snap.taken) {
        Document expected = original;
        const int16 planeCount = options.filterCase <= 2 ? options.planes : options.outLayerPlanes;
        if (!changed) {
            const VRect filter = moduleFilterRect(host, options);
            for (int p = 0; p < std::min<int>(planeCount, 3); ++p) {
                overlay(expected, snap, p, filter);
            }
        } else {
            // Only what the module asked for is written, whatever the host
            // granted around it.
            for (size_t i = snap.firstWriteRequest; i < host.requests.size(); ++i) {
                const hostsim::Request& r = host.requests[i];
                // Hosts serve a range from plane 0, whatever it starts at.
                const int first = options.servePlaneZero ? 0 : r.plane;
                const int count = std::max(r.hiPlane - r.plane + 1, 1);
                for (int p = first; !r.input && p < first + count && p < 3; ++p) {
                    overlay(expected, snap, p, r.asked);
                }
            }
        }
        if (!(document == expected)) {
            fail("the result is 0 but the document is not completely written");
        }
        const bool unchangedImage =
            dialogResult != 0 || (plan.dialog.light == 0 && plan.dialog.dark == 0);
        if (!changed && unchangedImage && !(document == original)) {
            fail("a cancelled or empty filter changed the document");
        }
    }

    // Selectors a host may send afterwards, in any order.
    for (int16 selector : plan.extraSelectors) {
        host.call(PluginMain, selector);
    }
    host.call(PluginMain, filterSelectorFinish);
    checkHost(host);
    teststub::dialogBehaviour = nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    const int runs = in.ConsumeIntegralInRange<int>(1, 3);
    for (int i = 0; i < runs; ++i) {
        runOnce(planRun(in));
    }
    return 0;
}
