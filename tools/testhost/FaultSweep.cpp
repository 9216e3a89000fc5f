/*
 * Tests how a filter module copes when one call of its host goes wrong. runFaultSweep first makes
 * a run with no fault, whose call counts set the length of the sweep and whose finished document
 * becomes the reference. It then repeats the run once per counted call, with the options from
 * withFault, and closes with another run without a fault. runOnce gives each run a new host and
 * its own copy of the document, and returns the host's counters as a RunOutcome, which checkRun
 * judges.
 */
#include "tools/testhost/FaultSweep.h"

#include <cstdio>

#include "tools/testhost/ModuleHeapWatch.h"

#ifdef TESTHOST_HAS_DIALOG_DRIVER
#include <windows.h>

#include "tools/testhost/DialogDriver.h"
#endif

namespace {

struct RunOutcome {
    bool started = true;  // false when the dialog driver could not start
    int16 result = 0;
    hostsim::Document document;
    int allocations = 0;
    int advances = 0;
    int aborts = 0;
    size_t outstanding = 0;
    int badFrees = 0;
    int paddingFaults = 0;
    int lockFaults = 0;
    int handlesMade = 0;
    size_t heapBlocks = 0;
    std::string dialogError;
};

RunOutcome runOnce(PluginMainProc entry, const SweepRequest& request,
                   const hostsim::HostOptions& options, const hostsim::Document& document) {
    RunOutcome out;
    out.document = document;
#ifdef TESTHOST_HAS_DIALOG_DRIVER
    // The driver has to be waiting before runFilter begins, since the dialog opens and ends inside
    // that call.
    if (!request.dialogScript.empty() &&
        !startDialogDriver(request.dialogScript, static_cast<HWND>(request.owner),
                           out.dialogError)) {
        out.started = false;
        return out;
    }
#endif
    // The same number goes to the heap watch here and to the host through options, so a refusal at
    // 3 is known to both.
    resetModuleHeapWatch(options.refuseAllocationAt);
    {
        // The host lives only to the end of this block, so its counters are copied out before the
        // brace.
        hostsim::HostSimulator host(out.document, options);
        // The width alone decides: a negative one leaves the document's real size in force,
        // whatever the height says.
        if (request.claimWidth >= 0) {
            host.claimDocumentSize(request.claimWidth, request.claimHeight);
        }
        out.result = host.runFilter(entry);
        // The host's blocks, or the module's own from the process heap.
        out.allocations = host.allocationCalls + moduleHeapAllocations();
        out.advances = host.advanceCalls;
        out.aborts = host.abortTests;
        out.outstanding = host.outstandingBlocks();
        out.badFrees = host.badFrees;
        out.paddingFaults = host.paddingFaults;
        out.lockFaults = host.lockFaults;
        out.handlesMade = host.handlesMade;
    }
    out.heapBlocks = moduleHeapBlocksLive();
#ifdef TESTHOST_HAS_DIALOG_DRIVER
    if (!request.dialogScript.empty()) {
        finishDialogDriver(out.dialogError);
    }
#endif
    return out;
}

int sweptCount(const std::string& kind, const RunOutcome& run) {
    if (kind == "refuse-alloc") {
        return run.allocations;
    }
    if (kind == "fail-advance") {
        return run.advances;
    }
    return run.aborts;
}

// Puts the swept fault at call n (0: none).
hostsim::HostOptions withFault(const SweepRequest& request, int n) {
    // Works on a copy and clears all three fault positions, so a fault already set in request.host
    // cannot join the swept one. A cancel at 4 leaves the positions 0, 0 and 4.
    hostsim::HostOptions options = request.host;
    options.refuseAllocationAt = 0;
    options.failAdvanceAt = 0;
    options.cancelAtAbortTest = 0;
    if (request.kind == "refuse-alloc") {
        options.refuseAllocationAt = n;
    } else if (request.kind == "fail-advance") {
        options.failAdvanceAt = n;
    } else {
        options.cancelAtAbortTest = n;
    }
    return options;
}

int16 expectedResult(const SweepRequest& request) {
    if (request.kind == "refuse-alloc") {
        return memFullErr;
    }
    if (request.kind == "fail-advance") {
        return request.host.failAdvanceCode;
    }
    return userCanceledErr;
}

// Reports what is wrong with a run, or nothing.
bool checkRun(const char* label, int n, const RunOutcome& run, int16 expected,
              const hostsim::Document& original, const hostsim::Document& completed,
              int readPassCalls) {
    // Failed checks add up instead of ending the function, so one run can print several
    // complaints.
    bool ok = true;
    auto complain = [&](const char* what) {
        std::fprintf(stderr, "testhost: sweep %s at %d: %s\n", label, n, what);
        ok = false;
    };
    // Without the driver the module was never called. The outcome then holds its defaults, which
    // the checks below could take for a good run, so this one returns at once.
    if (!run.started) {
        std::fprintf(stderr, "testhost: sweep %s at %d: dialog driver: %s\n", label, n,
                     run.dialogError.c_str());
        return false;
    }
    if (run.result != expected) {
        std::fprintf(stderr, "testhost: sweep %s at %d: result %d, expected %d\n", label, n,
                     run.result, expected);
        ok = false;
    }
    if (run.outstanding != 0) {
        complain("host blocks outstanding");
    }
    if (run.badFrees != 0) {
        complain("a block the host did not hand out was freed");
    }
    if (run.paddingFaults != 0) {
        complain("a byte past a row of outData was written");
    }
    if (run.lockFaults != 0) {
        complain("a buffer was freed while locked, or unlocked while not");
    }
    if (run.handlesMade != 0) {
        complain("a handle was made (this host never frees them)");
    }
    if (run.heapBlocks != 0) {
        complain("blocks of the process heap outstanding");
    }
    // With 8 advanceState calls in the baseline, readPassCalls is 4: a run that made 4 or fewer
    // must leave the document as it was, while one that made 5 may have written part of it.
    if (run.advances <= readPassCalls && !(run.document == original)) {
        complain("the document changed before the write pass");
    }
    // This holds even where an error was expected: a module that reports 0 must have finished the
    // work.
    if (run.result == noErr && !(run.document == completed)) {
        complain("the result is 0 but the document is not completely written");
    }
    return ok;
}

}  // namespace

// The functions above treat any kind they don't name as a cancel, and runFaultSweep doesn't check
// it, so callers need this test first.
bool isSweepKind(const std::string& kind) {
    return kind == "refuse-alloc" || kind == "fail-advance" || kind == "cancel";
}

bool runFaultSweep(PluginMainProc entry, const SweepRequest& request,
                   const hostsim::Document& document) {
    const char* label = request.kind.c_str();
    // A code of 0 would make a failed call look like a successful one.
    if (request.kind == "fail-advance" && request.host.failAdvanceCode == noErr) {
        std::fprintf(stderr, "testhost: sweep fail-advance needs a non-zero code\n");
        return false;
    }
    const RunOutcome baseline = runOnce(entry, request, withFault(request, 0), document);
    // The baseline is compared with its own document, as no other reference exists yet. If it
    // fails, its counts and pixels are no measure for the rest, so the sweep stops.
    if (!checkRun(label, 0, baseline, noErr, document, baseline.document, 0)) {
        std::fprintf(stderr, "testhost: sweep %s: the run without a fault failed\n", label);
        return false;
    }
    // Both passes walk the same grid, so the read pass makes half the calls.
    const int readPassCalls = baseline.advances / 2;
    const int count = sweptCount(request.kind, baseline);
    const int16 expected = expectedResult(request);
    int failures = 0;
    // Calls are numbered from 1 because 0 means no fault. A failed run is counted and the sweep
    // goes on.
    for (int n = 1; n <= count; ++n) {
        const RunOutcome run = runOnce(entry, request, withFault(request, n), document);
        if (!checkRun(label, n, run, expected, document, baseline.document, readPassCalls)) {
            ++failures;
        }
    }
    // After every fault the module still runs as it did at first.
    const RunOutcome last = runOnce(entry, request, withFault(request, 0), document);
    // count + 1 only labels the message: after 12 faults this run is reported as 13, though no
    // fault is set.
    if (!checkRun(label, count + 1, last, noErr, document, baseline.document, 0)) {
        ++failures;
    }
    std::printf(
        "sweep %s: %d faults (a run makes %d allocations, %d advanceState calls, %d "
        "abort tests), %d runs failed\n",
        label, count, baseline.allocations, baseline.advances, baseline.aborts, failures);
    // A sweep that placed no fault has tested nothing, so it fails even if both plain runs passed.
    if (count == 0) {
        std::fprintf(stderr, "testhost: sweep %s: the run makes no such call\n", label);
        return false;
    }
    return failures == 0;
}
