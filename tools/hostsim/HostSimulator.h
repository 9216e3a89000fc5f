// A host that drives a filter module through its entry point the way a real
// host does: one FilterRecord for the whole run, the document served one
// plane and one out rectangle per advanceState, what the module leaves in
// outData taken back at the next advanceState or when a selector returns,
// and a basic suite whose blocks are counted. It records every callback and
// can fail or cancel at the Nth call.
//
// The callbacks are plain C functions, so one simulator is active at a time.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "host/HostAbi.h"

namespace hostsim {

// A planar document: planes[p][y * width + x].
struct Document {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<std::vector<uint8_t>> planes;

    Document() = default;
    Document(int32_t w, int32_t h, int planeCount);
    uint8_t& at(int plane, int32_t x, int32_t y) { return planes[plane][size_t(y) * width + x]; }
    bool operator==(const Document& other) const;
};

struct Request {
    VRect rect;  // the rectangle served (after any change by the host)
    int16 plane;
};

struct ProgressCall {
    int32 done;
    int32 total;
};

struct HostOptions {
    int16 tileWidth = 64;
    int16 tileHeight = 64;
    int32_t rowPadding = 7;    // outRowBytes = rectangle width + rowPadding
    bool bigDocument = true;   // offer bigDocumentData
    bool basicSuite = true;    // offer sSPBasic
    bool advanceState = true;  // offer advanceState
    int16 filterCase = 1;
    int16 planes = 3;
    int16 outLayerPlanes = 3;
    bool useFilterRect = false;  // otherwise the whole document
    VRect filterRect{0, 0, 0, 0};
    int refuseAllocationAt = 0;    // refuse the Nth AllocateBlock (1-based); 0: never
    int32 refuseCode = -1;         // what a refusal returns
    uint64_t allocationLimit = 0;  // refuse requests that would pass this many bytes; 0: none
    int cancelAtAbortTest = 0;     // abortProc returns true at its Nth call; 0: never
    int failAdvanceAt = 0;         // the Nth advanceState returns failAdvanceCode
    int16 failAdvanceCode = -1;
    void* ownerWindow = nullptr;  // the window handle in platformData
    // Lets a test change the rectangle the host serves: called with the
    // requested rectangle and the 1-based advanceState count.
    std::function<VRect(const VRect&, int)> alterOutRect;
    // Lets a test look at the module's state at each advanceState, with its
    // 1-based count, before anything of the call happens.
    std::function<void(int)> observeAdvance;
};

class HostSimulator {
  public:
    HostSimulator(Document& document, const HostOptions& options);
    ~HostSimulator();
    HostSimulator(const HostSimulator&) = delete;
    HostSimulator& operator=(const HostSimulator&) = delete;

    // One call of the entry point with the run's record (an AboutRecord for
    // selector 0). Takes back outData afterwards. Returns the result word.
    int16 call(PluginMainProc entry, int16 selector);
    // The whole protocol: Prepare, Start, Continue while the module leaves a
    // rectangle, Finish. Returns the first non-zero result, or 0.
    int16 runFilter(PluginMainProc entry);

    FilterRecord& record() { return *record_; }
    // Tells the module the document is this size (whole size and filter
    // rectangle) without holding its pixels: for documents too large to keep.
    void claimDocumentSize(int32 width, int32 height);
    BigDocumentStruct& bigDocument() { return big_; }

    std::vector<Request> requests;
    std::vector<ProgressCall> progressCalls;
    int abortTests = 0;
    int advanceCalls = 0;
    int allocationCalls = 0;
    int refusedAllocations = 0;
    int freeCalls = 0;
    int badFrees = 0;       // FreeBlock of a block this host did not hand out
    int paddingFaults = 0;  // bytes written past a row's end in outData
    uint64_t peakBytes = 0;

    size_t outstandingBlocks() const;
    uint64_t outstandingBytes() const { return liveBytes_; }

    // Callback bodies, reached through the C trampolines.
    int16 advanceState();
    void progress(int32 done, int32 total);
    Boolean testAbort();
    int32 allocateBlock(size_t size, void** block);
    int32 freeBlock(void* block);

  private:
    VRect currentOutRect() const;
    void storeOutRect(const VRect& rect);
    void takeBackOutData();
    void serve(const VRect& rect, int16 plane);

    Document& document_;
    HostOptions options_;
    FilterRecord* record_;
    std::vector<uint8_t> recordStorage_;
    BigDocumentStruct big_{};
    SPBasicSuite suite_{};
    PlatformData platform_{};
    std::vector<uint8_t> outBuffer_;
    VRect servedRect_{0, 0, 0, 0};
    int16 servedPlane_ = -1;
    int32 servedRowBytes_ = 0;
    struct Block {
        void* pointer;
        size_t size;
    };
    std::vector<Block> blocks_;
    uint64_t liveBytes_ = 0;
};

// The sentinel that fills the bytes past each row's end in outData.
constexpr uint8_t kPaddingByte = 0xA5;

}  // namespace hostsim
