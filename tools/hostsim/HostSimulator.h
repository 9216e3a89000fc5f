// A host that drives a filter module through its entry point the way a real
// host does: one FilterRecord for the whole run, the document served per
// advanceState for the in and out rectangles and plane ranges asked for
// (interleaved, the step being the number of planes), what the module leaves
// in outData taken back at the next advanceState or when a selector returns,
// and a basic suite, buffer procs and handle procs whose blocks are counted.
// It records every callback and can fail or cancel at the Nth call.
//
// olderStyleHost() gives the personality of the hosts without a basic suite,
// with their quirks: requests served from plane 0 whatever plane they start
// at, column bytes left 0, whole-image or capped tile hints, no
// bigDocumentData, handles never freed.
//
// The callbacks are plain C functions, so one simulator is active at a time.
#pragma once

#include <chrono>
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
    VRect rect;               // the rectangle served (after any change by the host)
    int16 plane;              // the first plane asked for
    int16 hiPlane = -1;       // the last plane asked for
    bool input = false;       // an inRect request (else outRect)
    VRect asked{0, 0, 0, 0};  // the rectangle the module asked for
};

// The tile size a host hints at (in and out alike).
enum class TileKind {
    given,    // tileWidth x tileHeight
    whole,    // the whole image
    square,   // a square of the longer side, at most 1024
    swapped,  // the image size, each side at most 1024, height and width swapped
    zero,     // no preference: 0 x 0
};

// What the host grants for a request, in the rectangle it leaves in the
// record (in and out alike).
enum class GrantKind {
    asked,    // the rectangle asked for
    larger,   // two pixels more on every side, cut to the document
    shifted,  // the same size, one pixel up and left (down and right at the
              // document's top or left edge)
    shorter,  // the last row left out
    empty,    // nothing, with noErr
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
    GrantKind grant = GrantKind::asked;
    int grantFrom =
        0;  // the grant is odd from the Nth advanceState on (1-based); 0: from the first
    // Lets a test look at the module's state at each advanceState, with its
    // 1-based count, before anything of the call happens.
    std::function<void(int)> observeAdvance;

    // What a host without a basic suite differs in.
    int16 bufferProcsCount = 8;    // numBufferProcs; -1: no BufferProcs table
    bool handleProcs = true;       // a handle suite (that never frees)
    bool servePlaneZero = false;   // planes lo..hi are served as 0..hi-lo
    bool columnBytesZero = false;  // inColumnBytes 0; outColumnBytes stays outColumnBytesValue
    int32 outColumnBytesValue = 0;
    TileKind tileKind = TileKind::given;
    bool copyBackOnReturn = true;  // else outData comes back only at the next request
    bool bgra = false;             // pixels kept interleaved as B, G, R, A
    bool clipRequests = false;     // clip requests past the edge (else refuse them)

    // abortProc returns true from this many milliseconds after the first
    // progress report of (0, total), the start of a computation such as the
    // full run; negative: never.
    double cancelAfterMilliseconds = -1;
};

// A host without a basic suite as the older hosts are: buffer procs of count
// 8, whole-image tiles, no row padding and the quirks above.
HostOptions olderStyleHost();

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
    std::vector<double> progressTimes;  // milliseconds since this host began, per call
    // With cancelAfterMilliseconds: when abortProc first said yes, and when
    // the call that asked returned (milliseconds since this host began);
    // negative until then.
    double cancelAnsweredAt = -1;
    double cancelReturnedAt = -1;
    double computationStartedAt = -1;  // the first progress report of (0, total)
    int abortTests = 0;
    int advanceCalls = 0;
    int allocationCalls = 0;
    int refusedAllocations = 0;
    int freeCalls = 0;
    int badFrees = 0;        // FreeBlock of a block this host did not hand out
    int paddingFaults = 0;   // bytes written past a row's end in outData
    int lockFaults = 0;      // a buffer freed while locked, or unlocked while not
    int handlesMade = 0;     // handles are never freed by this host: each is a leak
    int spaceCalls = 0;      // spaceProc calls
    uint64_t peakBytes = 0;  // the most bytes of host blocks and buffers held at once
    // When the first Start call began (the epoch of the clock until then).
    std::chrono::steady_clock::time_point startCalledAt{};

    // Refuses the nth allocation request from now on (1: the next), as
    // refuseAllocationAt does counted from the start.
    void refuseAllocationFromNow(int n) { options_.refuseAllocationAt = allocationCalls + n; }

    // The epoch of progressTimes and the other times in milliseconds.
    std::chrono::steady_clock::time_point began() const { return began_; }

    size_t outstandingBlocks() const;
    uint64_t outstandingBytes() const { return liveBytes_; }

    // Callback bodies, reached through the C trampolines.
    int16 advanceState();
    void progress(int32 done, int32 total);
    Boolean testAbort();
    int32 allocateBlock(size_t size, void** block);
    int32 freeBlock(void* block);
    int16 allocateBuffer(int64_t size, BufferID* id);
    void* lockBuffer(BufferID id);
    void unlockBuffer(BufferID id);
    void freeBuffer(BufferID id);
    int32 space();
    Handle newHandle(int32 size);
    void disposeHandle(Handle handle);

  private:
    struct Served {
        std::vector<uint8_t> bytes;
        VRect rect{0, 0, 0, 0};
        int16 firstPlane = -1;  // -1: nothing served
        int16 planes = 0;
        int32 rowBytes = 0;
    };
    VRect currentOutRect() const;
    VRect currentInRect() const;
    void storeOutRect(const VRect& rect);
    void storeInRect(const VRect& rect);
    void takeBackOutData();
    // Checks and serves one request; false (with the host's code) when refused.
    bool admit(VRect& rect, const VRect& asked, int16 lo, int16 hi, bool input, int16& code);
    void serve(Served& served, const VRect& rect, int16 lo, int16 hi);
    uint8_t& sample(int plane, int32 x, int32 y);
    void applyTileKind(int32 width, int32 height);
    void syncDocument();
    bool reserve(uint64_t size);

    Document& document_;
    HostOptions options_;
    FilterRecord* record_;
    std::vector<uint8_t> recordStorage_;
    BigDocumentStruct big_{};
    SPBasicSuite suite_{};
    PlatformData platform_{};
    Served in_;
    Served out_;
    std::vector<uint8_t> bgraPixels_;
    std::vector<uint8_t> bufferTable_;  // the BufferProcs, only up to the count
    HandleProcs handleTable_{};
    struct Block {
        void* pointer;
        size_t size;
    };
    std::vector<Block> blocks_;
    struct HostBuffer {
        void* data;
        size_t size;
        int locks;
    };
    std::vector<HostBuffer*> buffers_;
    std::vector<Handle> handles_;
    uint64_t liveBytes_ = 0;
    std::chrono::steady_clock::time_point began_ = std::chrono::steady_clock::now();
    double millisecondsSinceBegan() const;
};

// The sentinel that fills the bytes past each row's end in outData.
constexpr uint8_t kPaddingByte = 0xA5;

}  // namespace hostsim
