// Fault sweeps: a run without a fault counts how many allocations,
// advanceState calls or abort tests a whole filter run makes, then one run
// puts the fault at each of them in turn, all in this process with the
// module loaded once, as a host keeps it.
#pragma once

#include <string>

#include "tools/hostsim/HostSimulator.h"

struct SweepRequest {
    // "refuse-alloc": the Nth allocation (AllocateBlock, allocateProc or the
    // module's HeapAlloc) is refused (result memFullErr);
    // "fail-advance": the Nth advanceState returns host.failAdvanceCode;
    // "cancel": the Nth abort test reports a cancel (result userCanceledErr).
    std::string kind;
    hostsim::HostOptions host;  // the host of every run; the swept fault is set per run
    int claimWidth = -1;        // a claimed document size, as --claim-size
    int claimHeight = -1;
    std::string dialogScript;  // the dialog is driven in every run when set
    void* owner = nullptr;     // the host window the dialog driver watches
};

bool isSweepKind(const std::string& kind);

// Every run must end with the expected result word, every block given back
// (host blocks, buffers unlocked first, the module's process-heap blocks), no
// handle made, no bad free and no byte written past a row of outData. The document must
// be untouched while the write pass has not begun, and completely written
// (equal to the fault-free run's) whenever the result is 0. Returns whether
// every run did.
bool runFaultSweep(PluginMainProc entry, const SweepRequest& request,
                   const hostsim::Document& document);
