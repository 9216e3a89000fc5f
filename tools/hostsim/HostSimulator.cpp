/*
 * Plays the host to a filter module: it fills the filter record and the callback tables from the
 * options, serves pixels on request and counts misuse. runFilter() sends the selectors through
 * call(), and the module calls back through the trampolines, which forward to the active
 * simulator. advanceState() carries the data: it takes the last output back into the document,
 * reads the rectangles now in the record, alters them as the options say, and has admit() and
 * serve() fill fresh buffers. With BGRA storage the planes are up to date only after
 * syncDocument().
 */
#include "tools/hostsim/HostSimulator.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace hostsim {

namespace {

// The callbacks carry no context pointer, so they find their simulator here. The constructor and
// call() set it, so the simulator built or called last receives the callbacks; it must be set
// whenever one is invoked.
HostSimulator* active = nullptr;

int16 HOST_CALL advanceStateTrampoline() {
    return active->advanceState();
}
void HOST_CALL progressTrampoline(int32 done, int32 total) {
    active->progress(done, total);
}
Boolean HOST_CALL abortTrampoline() {
    return active->testAbort();
}
int32 HOST_CALL allocateTrampoline(size_t size, void** block) {
    return active->allocateBlock(size, block);
}
int32 HOST_CALL freeTrampoline(void* block) {
    return active->freeBlock(block);
}
int16 HOST_CALL allocateBufferTrampoline(int32 size, BufferID* id) {
    return active->allocateBuffer(size, id);
}
int16 HOST_CALL allocateBuffer64Trampoline(int64 size, BufferID* id) {
    return active->allocateBuffer(size, id);
}
// The flag is ignored: a buffer's data stay at one address until they are freed.
void* HOST_CALL lockBufferTrampoline(BufferID id, Boolean) {
    return active->lockBuffer(id);
}
void HOST_CALL unlockBufferTrampoline(BufferID id) {
    active->unlockBuffer(id);
}
void HOST_CALL freeBufferTrampoline(BufferID id) {
    active->freeBuffer(id);
}
int32 HOST_CALL spaceTrampoline() {
    return active->space();
}
int64 HOST_CALL space64Trampoline() {
    return active->space();
}
// Reports success without setting anything aside.
int16 HOST_CALL reserveTrampoline(int32) {
    return 0;
}
Handle HOST_CALL newHandleTrampoline(int32 size) {
    return active->newHandle(size);
}
void HOST_CALL disposeHandleTrampoline(Handle handle) {
    active->disposeHandle(handle);
}
// The size of a handle is not recorded, so each one reports 0, and setting a size succeeds without
// effect.
int32 HOST_CALL handleSizeTrampoline(Handle) {
    return 0;
}
int16 HOST_CALL setHandleSizeTrampoline(Handle, int32) {
    return 0;
}
// Locking is a plain dereference, since the block behind a handle never moves; unlocking therefore
// has nothing to undo.
void* HOST_CALL lockHandleTrampoline(Handle handle, Boolean) {
    return handle != nullptr ? *handle : nullptr;
}
void HOST_CALL unlockHandleTrampoline(Handle) {}
void HOST_CALL recoverSpaceTrampoline(int32) {}

// Saturates instead of wrapping: 40000 becomes 32767, where a bare cast would give -25536.
int16 to16(int32 value) {
    return static_cast<int16>(std::min<int32>(std::max<int32>(value, -32768), 32767));
}

Rect16 toRect16(const VRect& r) {
    return Rect16{to16(r.top), to16(r.left), to16(r.bottom), to16(r.right)};
}

VRect widen(const Rect16& r) {
    return VRect{r.top, r.left, r.bottom, r.right};
}

// An inverted rectangle counts as empty too. Throughout the simulator an empty rectangle means
// that nothing is asked for.
bool isEmpty(const VRect& r) {
    return r.bottom <= r.top || r.right <= r.left;
}

// The rectangle a host of this kind grants for a request of `asked`.
VRect grantFor(GrantKind kind, const VRect& asked, int32 width, int32 height) {
    switch (kind) {
        case GrantKind::asked:
            break;
        case GrantKind::larger:
            // Two pixels more on each side, cut at the document's edges: rows 0 to 20 of a taller
            // document become 0 to 22.
            return VRect{std::max(asked.top - 2, 0), std::max(asked.left - 2, 0),
                         std::min(asked.bottom + 2, height), std::min(asked.right + 2, width)};
        case GrantKind::shifted: {
            // Moves up and left only when both edges leave room, otherwise down and right. A
            // request for the whole document thus ends one pixel past its far edges.
            const int32 step = asked.top > 0 && asked.left > 0 ? -1 : 1;
            return VRect{asked.top + step, asked.left + step, asked.bottom + step,
                         asked.right + step};
        }
        case GrantKind::shorter:
            // A request of a single row becomes empty.
            return VRect{asked.top, asked.left, asked.bottom - 1, asked.right};
        case GrantKind::empty:
            return VRect{0, 0, 0, 0};
    }
    return asked;
}

// Where plane p lives in a B, G, R, A pixel.
constexpr int kBgraByte[4] = {2, 1, 0, 3};

}  // namespace

// Leaves sSPBasic and bigDocumentData null, so rectangles pass through the 16-bit fields alone.
// Served data begin at plane 0 whatever plane was asked for, and the column bytes are not filled
// in with the real step.
HostOptions olderStyleHost() {
    HostOptions o;
    o.basicSuite = false;
    o.bigDocument = false;
    o.rowPadding = 0;
    o.bufferProcsCount = 8;
    o.servePlaneZero = true;
    o.columnBytesZero = true;
    o.tileKind = TileKind::whole;
    return o;
}

// Every plane is a separate block of zeros. The area is computed in size_t, so a large document
// does not overflow 32 bits.
Document::Document(int32_t w, int32_t h, int planeCount)
    : width(w), height(h), planes(size_t(planeCount), std::vector<uint8_t>(size_t(w) * h)) {}

bool Document::operator==(const Document& other) const {
    return width == other.width && height == other.height && planes == other.planes;
}

HostSimulator::HostSimulator(Document& document, const HostOptions& options)
    : document_(document), options_(options), recordStorage_(2048, 0) {
    active = this;
    // The record is laid over zeroed bytes, so each field not set below reads as zero or null. It
    // must be in place before applyTileKind(), which writes through it.
    record_ = reinterpret_cast<FilterRecord*>(recordStorage_.data());
    FilterRecord& r = *record_;
    r.abortProc = abortTrampoline;
    r.progressProc = progressTrampoline;
    r.planes = options.planes;
    const VRect filter =
        options.useFilterRect ? options.filterRect : VRect{0, 0, document.height, document.width};
    // The 16-bit fields saturate for a large document; the exact sizes go into the 32-bit fields
    // further down.
    r.filterRect = toRect16(filter);
    r.wholeSize = Point16{to16(document.height), to16(document.width)};
    applyTileKind(document.width, document.height);
    r.filterCase = options.filterCase;
    r.outLayerPlanes = options.outLayerPlanes;
    r.advanceState = options.advanceState ? advanceStateTrampoline : nullptr;
    r.maxSpace = 1 << 30;
    r.bufferSpace = 1 << 20;
    r.imageMode = 3;
    r.depth = 8;
    r.inPlaneBytes = 1;
    r.outPlaneBytes = 1;
    r.outColumnBytes = options.columnBytesZero ? options.outColumnBytesValue : 0;
    suite_.AllocateBlock = allocateTrampoline;
    suite_.FreeBlock = freeTrampoline;
    r.sSPBasic = options.basicSuite ? &suite_ : nullptr;
    platform_.hwnd = options.ownerWindow;
    r.platformData = &platform_;
    // While this is 0 the simulator reads and stores rectangles in the 16-bit fields; once the
    // module sets it, the 32-bit ones count.
    big_.PluginUsing32BitCoordinates = 0;
    big_.imageSize32 = VPoint{document.height, document.width};
    big_.wholeSize32 = VPoint{document.height, document.width};
    big_.filterRect32 = filter;
    r.bigDocumentData = options.bigDocument ? &big_ : nullptr;

    // A negative count means a host without buffer procs, and the record's pointer stays null.
    if (options.bufferProcsCount >= 0) {
        BufferProcs procs{};
        procs.bufferProcsVersion = 2;
        procs.numBufferProcs = options.bufferProcsCount;
        procs.allocateProc = allocateBufferTrampoline;
        procs.lockProc = lockBufferTrampoline;
        procs.unlockProc = unlockBufferTrampoline;
        procs.freeProc = freeBufferTrampoline;
        procs.spaceProc = spaceTrampoline;
        procs.reserveProc = reserveTrampoline;
        procs.allocateProc64 = allocateBuffer64Trampoline;
        procs.spaceProc64 = space64Trampoline;
        // The host allocates the table only up to its last proc, so that a
        // read past the count is caught.
        const size_t count = size_t(std::min<int16>(options.bufferProcsCount, 8));
        // The bytes before the first proc plus one pointer for each counted one. The count used
        // here is capped at the eight procs filled in above, so the copy stays inside `procs`,
        // while numBufferProcs keeps the number from the options.
        const size_t bytes = offsetof(BufferProcs, allocateProc) + count * sizeof(void*);
        std::vector<uint8_t>(bytes).swap(bufferTable_);
        std::memcpy(bufferTable_.data(), &procs, bytes);
        r.bufferProcs = reinterpret_cast<BufferProcs*>(bufferTable_.data());
    }
    if (options.handleProcs) {
        HandleProcs& h = handleTable_;
        h.handleProcsVersion = 1;
        h.numHandleProcs = 8;
        h.newProc = newHandleTrampoline;
        h.disposeProc = disposeHandleTrampoline;
        h.getSizeProc = handleSizeTrampoline;
        h.setSizeProc = setHandleSizeTrampoline;
        h.lockProc = lockHandleTrampoline;
        h.unlockProc = unlockHandleTrampoline;
        h.recoverSpaceProc = recoverSpaceTrampoline;
        h.disposeRegularHandleProc = disposeHandleTrampoline;
        r.handleProcs = &handleTable_;
    }
    // From here on the interleaved copy is the working image for the first four planes, and an
    // empty vector means planar storage. Channels the document lacks stay 255. Plane 0 of pixel i
    // lands at byte i * 4 + 2.
    if (options.bgra) {
        bgraPixels_.assign(size_t(document.width) * size_t(document.height) * 4, 255);
        for (size_t p = 0; p < std::min<size_t>(document.planes.size(), 4); ++p) {
            for (size_t i = 0; i < document.planes[p].size(); ++i) {
                bgraPixels_[i * 4 + size_t(kBgraByte[p])] = document.planes[p][i];
            }
        }
    }
}

HostSimulator::~HostSimulator() {
    // Must come before anything is released, so that pixels still held only in the interleaved
    // copy reach the document.
    syncDocument();
    for (const Block& b : blocks_) {
        std::free(b.pointer);
    }
    for (HostBuffer* b : buffers_) {
        std::free(b->data);
        delete b;
    }
    // What this host leaks in a real process, the simulator gives back.
    for (Handle h : handles_) {
        // The block came from calloc() and the handle from new, so each is released in its own
        // way.
        std::free(*h);
        delete h;
    }
    // Another simulator may have become active since; its callbacks must keep working.
    if (active == this) {
        active = nullptr;
    }
}

// Sets the same tile size for input and output. A document 300 wide and 200 high gives 300 x 300
// for `square`, and for `swapped` a tile 200 wide and 300 high.
void HostSimulator::applyTileKind(int32 width, int32 height) {
    int16 tw = options_.tileWidth, th = options_.tileHeight;
    switch (options_.tileKind) {
        case TileKind::given:
            break;
        case TileKind::whole:
            tw = to16(width);
            th = to16(height);
            break;
        case TileKind::square:
            tw = th = to16(std::min<int32>(std::max(width, height), 1024));
            break;
        case TileKind::swapped:
            th = to16(std::min<int32>(width, 1024));
            tw = to16(std::min<int32>(height, 1024));
            break;
        case TileKind::zero:
            tw = th = 0;
            break;
    }
    record_->outTileWidth = record_->inTileWidth = tw;
    record_->outTileHeight = record_->inTileHeight = th;
}

// Changes only what the record claims. The document keeps its real size, and admit() goes on
// measuring requests against that.
void HostSimulator::claimDocumentSize(int32 width, int32 height) {
    record_->wholeSize = Point16{to16(height), to16(width)};
    record_->filterRect = toRect16(VRect{0, 0, height, width});
    applyTileKind(width, height);
    big_.imageSize32 = VPoint{height, width};
    big_.wholeSize32 = VPoint{height, width};
    big_.filterRect32 = VRect{0, 0, height, width};
}

// Handles are left out, because disposing of one releases nothing here.
size_t HostSimulator::outstandingBlocks() const {
    return blocks_.size() + buffers_.size();
}

// Gives a reference into whichever storage is in use, so reading and writing share one path.
// Nothing is checked: the caller must keep plane, x and y inside the document.
uint8_t& HostSimulator::sample(int plane, int32 x, int32 y) {
    const size_t index = size_t(y) * size_t(document_.width) + size_t(x);
    if (!bgraPixels_.empty() && plane < 4) {
        return bgraPixels_[index * 4 + size_t(kBgraByte[plane])];
    }
    return document_.planes[size_t(plane)][index];
}

// Copies the interleaved image back into the planes; with planar storage there is nothing to do.
// The fourth byte of a three-plane document is dropped.
void HostSimulator::syncDocument() {
    if (bgraPixels_.empty()) {
        return;
    }
    for (size_t p = 0; p < std::min<size_t>(document_.planes.size(), 4); ++p) {
        for (size_t i = 0; i < document_.planes[p].size(); ++i) {
            document_.planes[p][i] = bgraPixels_[i * 4 + size_t(kBgraByte[p])];
        }
    }
}

// Uses the same condition as storeOutRect(), so a changed rectangle is written to the field it was
// read from. The input pair below follows the same rule, and the four must stay in step.
VRect HostSimulator::currentOutRect() const {
    if (record_->bigDocumentData != nullptr && big_.PluginUsing32BitCoordinates != 0) {
        return big_.outRect32;
    }
    return widen(record_->outRect);
}

VRect HostSimulator::currentInRect() const {
    if (record_->bigDocumentData != nullptr && big_.PluginUsing32BitCoordinates != 0) {
        return big_.inRect32;
    }
    return widen(record_->inRect);
}

void HostSimulator::storeOutRect(const VRect& rect) {
    if (record_->bigDocumentData != nullptr && big_.PluginUsing32BitCoordinates != 0) {
        big_.outRect32 = rect;
    } else {
        record_->outRect = toRect16(rect);
    }
}

void HostSimulator::storeInRect(const VRect& rect) {
    if (record_->bigDocumentData != nullptr && big_.PluginUsing32BitCoordinates != 0) {
        big_.inRect32 = rect;
    } else {
        record_->inRect = toRect16(rect);
    }
}

// Copies what the module wrote in the served output buffer into the document, and checks the
// padding on the way. A negative firstPlane marks that no buffer is outstanding.
void HostSimulator::takeBackOutData() {
    Served& s = out_;
    if (s.firstPlane < 0) {
        return;
    }
    const VRect& r = s.rect;
    const int32 rowLength = (r.right - r.left) * s.planes;
    for (int32 i = 0; i < r.bottom - r.top; ++i) {
        const int32 y = r.top + i;
        // Runs over the whole row, padding included. With three planes, j = 7 is the third pixel
        // (7 / 3 = 2) and its second plane (7 % 3 = 1).
        for (int32 j = 0; j < s.rowBytes; ++j) {
            const uint8_t byte = s.bytes[size_t(i) * size_t(s.rowBytes) + size_t(j)];
            const int32 x = r.left + j / s.planes;
            const bool inDocument =
                j < rowLength && y >= 0 && y < document_.height && x >= 0 && x < document_.width;
            if (inDocument) {
                sample(s.firstPlane + j % s.planes, x, y) = byte;
            } else if (j >= rowLength && byte != kPaddingByte) {
                // Past the row's end. Bytes of the rectangle outside the
                // document are the module's to write.
                ++paddingFaults;
            }
        }
    }
    // Each buffer is taken back once; a second call before the next request does nothing.
    s.firstPlane = -1;
}

void HostSimulator::serve(Served& s, const VRect& r, int16 lo, int16 hi) {
    s.planes = int16(hi - lo + 1);
    // With this option a request for planes 1 to 2 is answered with planes 0 to 1.
    // takeBackOutData() uses the same first plane, so output returns to the planes it was served
    // from.
    s.firstPlane = options_.servePlaneZero ? int16(0) : lo;
    const int32 width = r.right - r.left;
    const int32 rowLength = width * s.planes;
    // The padding may be negative, which makes a row shorter than its pixels; both copying loops
    // therefore stop at rowBytes.
    s.rowBytes = std::max<int32>(rowLength + options_.rowPadding, 0);
    const size_t rows = size_t(r.bottom - r.top);
    // Exactly the host's buffer, so that a write past it is caught.
    std::vector<uint8_t>(std::max<size_t>(rows * size_t(s.rowBytes), 1), kPaddingByte)
        .swap(s.bytes);
    for (int32 i = 0; i < r.bottom - r.top; ++i) {
        const int32 y = r.top + i;
        // Rows outside the document keep the padding byte, as do columns outside it below.
        if (y < 0 || y >= document_.height) {
            continue;
        }
        uint8_t* row = s.bytes.data() + size_t(i) * size_t(s.rowBytes);
        for (int32 j = 0; j < std::min(rowLength, s.rowBytes); ++j) {
            const int32 x = r.left + j / s.planes;
            if (x >= 0 && x < document_.width) {
                row[j] = sample(s.firstPlane + j % s.planes, x, y);
            }
        }
    }
    s.rect = r;
}

// Checks the planes, then clips if told to, then checks the edges, and only then serves. On false,
// `code` holds what advanceState() returns; on true with an empty rectangle nothing was served.
bool HostSimulator::admit(VRect& rect, const VRect& asked, int16 lo, int16 hi, bool input,
                          int16& code) {
    code = paramErr;
    // An interleaved pixel holds four planes, so a higher one cannot be served from that storage.
    if (lo < 0 || hi < lo || size_t(hi) >= document_.planes.size() ||
        (!bgraPixels_.empty() && hi >= 4)) {
        return false;
    }
    // A real host serves only what lies in the document: it refuses a
    // request past the edge, or clips it and says so in the record.
    if (options_.clipRequests) {
        rect =
            VRect{std::max(rect.top, 0), std::max(rect.left, 0),
                  std::min(rect.bottom, document_.height), std::min(rect.right, document_.width)};
        if (isEmpty(rect)) {
            // Clipping a rectangle wholly outside leaves an inverted one: columns 120 to 150 in a
            // width of 100 become 120 to 100. The record gets plain zeros instead.
            rect = VRect{0, 0, 0, 0};
        }
        if (input) {
            storeInRect(rect);
        } else {
            storeOutRect(rect);
        }
    }
    const bool inside = rect.top >= 0 && rect.left >= 0 && rect.bottom <= document_.height &&
                        rect.right <= document_.width;
    // Odd grants and altered rectangles may reach past the document on purpose, so they are served
    // rather than refused.
    const bool altered = options_.alterOutRect || options_.grant != GrantKind::asked;
    if (!inside && !altered) {
        return false;
    }
    code = 0;
    // The data pointer stays null here, as advanceState() cleared it.
    if (isEmpty(rect)) {
        return true;
    }
    requests.push_back(Request{rect, lo, hi, input, asked});
    // Replaces the byte vector, so the record's data pointer may be taken only afterwards.
    serve(input ? in_ : out_, rect, lo, hi);
    const int16 step = int16(hi - lo + 1);
    if (input) {
        record_->inData = in_.bytes.data();
        record_->inRowBytes = in_.rowBytes;
        record_->inColumnBytes = options_.columnBytesZero ? 0 : step;
    } else {
        record_->outData = out_.bytes.data();
        record_->outRowBytes = out_.rowBytes;
        record_->outColumnBytes = options_.columnBytesZero ? options_.outColumnBytesValue : step;
    }
    return true;
}

int16 HostSimulator::advanceState() {
    ++advanceCalls;
    if (options_.observeAdvance) {
        options_.observeAdvance(advanceCalls);
    }
    // Comes before any serving, so that the input handed out below already contains the module's
    // last output.
    takeBackOutData();
    // Until a new rectangle is served the pointers stay null, so a failed or empty request leaves
    // no old buffer in the record.
    record_->outData = nullptr;
    record_->inData = nullptr;
    in_.firstPlane = -1;
    if (options_.failAdvanceAt == advanceCalls) {
        return options_.failAdvanceCode;
    }
    VRect outRect = currentOutRect();
    VRect inRect = currentInRect();
    // Kept from before any change by the options, so the request log shows both what was asked and
    // what was served.
    const VRect askedOut = outRect;
    const VRect askedIn = inRect;
    const bool oddGrant = advanceCalls >= options_.grantFrom;
    if (options_.grant != GrantKind::asked && oddGrant) {
        const int32 w = document_.width, h = document_.height;
        if (!isEmpty(inRect)) {
            inRect = grantFor(options_.grant, inRect, w, h);
            storeInRect(inRect);
        }
        if (!isEmpty(outRect)) {
            outRect = grantFor(options_.grant, outRect, w, h);
            storeOutRect(outRect);
        }
    }
    if (options_.alterOutRect) {
        // The host's change goes to the rectangle asked for; a request for
        // nothing stays one.
        if (!isEmpty(inRect) && isEmpty(outRect)) {
            inRect = options_.alterOutRect(inRect, advanceCalls);
            storeInRect(inRect);
        } else if (!isEmpty(outRect) || isEmpty(inRect)) {
            outRect = options_.alterOutRect(outRect, advanceCalls);
            storeOutRect(outRect);
        }
    }
    int16 code = 0;
    // Input is served before output. A refusal returns at once, so the output pointer is then
    // still null.
    if (!isEmpty(inRect) &&
        !admit(inRect, askedIn, record_->inLoPlane, record_->inHiPlane, true, code)) {
        return code;
    }
    if (!isEmpty(outRect) &&
        !admit(outRect, askedOut, record_->outLoPlane, record_->outHiPlane, false, code)) {
        return code;
    }
    return 0;
}

double HostSimulator::millisecondsSinceBegan() const {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began_)
        .count();
}

void HostSimulator::progress(int32 done, int32 total) {
    progressCalls.push_back(ProgressCall{done, total});
    progressTimes.push_back(millisecondsSinceBegan());
    // The first report with nothing done marks the start of the computation, from which
    // testAbort() measures its delay.
    if (done == 0 && computationStartedAt < 0) {
        computationStartedAt = progressTimes.back();
    }
}

// Cancels in two ways. After the set delay every further test answers 1, while the numbered test
// answers 1 just that once.
Boolean HostSimulator::testAbort() {
    ++abortTests;
    if (options_.cancelAfterMilliseconds >= 0 && computationStartedAt >= 0) {
        const double now = millisecondsSinceBegan();
        if (now - computationStartedAt >= options_.cancelAfterMilliseconds) {
            if (cancelAnsweredAt < 0) {
                cancelAnsweredAt = now;
            }
            return 1;
        }
    }
    return options_.cancelAtAbortTest == abortTests ? 1 : 0;
}

// Counts a request and says whether it may be served.
bool HostSimulator::reserve(uint64_t size) {
    // Refused requests count as well, so refuseAllocationAt is a position among all requests that
    // reach this check. The bytes are added by the caller once the memory is really there.
    ++allocationCalls;
    const bool overLimit =
        options_.allocationLimit != 0 && liveBytes_ + size > options_.allocationLimit;
    if (options_.refuseAllocationAt == allocationCalls || overLimit) {
        ++refusedAllocations;
        return false;
    }
    return true;
}

int32 HostSimulator::allocateBlock(size_t size, void** block) {
    if (!reserve(size)) {
        return options_.refuseCode;
    }
    // An empty request still gets one byte, so it has an address of its own that can be found
    // again when freed.
    void* pointer = std::malloc(size != 0 ? size : 1);
    if (pointer == nullptr) {
        ++refusedAllocations;
        return options_.refuseCode;
    }
    blocks_.push_back(Block{pointer, size});
    liveBytes_ += size;
    peakBytes = std::max(peakBytes, liveBytes_);
    *block = pointer;
    return 0;
}

int32 HostSimulator::freeBlock(void* block) {
    ++freeCalls;
    // Only a pointer still in the list reaches free(). An unknown one, or one already freed, is
    // counted and refused.
    auto it = std::find_if(blocks_.begin(), blocks_.end(),
                           [block](const Block& b) { return b.pointer == block; });
    if (it == blocks_.end()) {
        ++badFrees;
        return -1;
    }
    liveBytes_ -= it->size;
    std::free(it->pointer);
    blocks_.erase(it);
    return 0;
}

// The ID is the host's own record of the buffer, not its address, as in the
// host whose buffers move.
int16 HostSimulator::allocateBuffer(int64_t size, BufferID* id) {
    if (id == nullptr) {
        return paramErr;
    }
    // A negative size is turned away before reserve(), so it does not count as an allocation.
    if (size < 0 || !reserve(uint64_t(size))) {
        // A refusal with code 0 is a success that hands out no buffer.
        return size < 0 ? int16(memFullErr) : int16(options_.refuseCode);
    }
    void* data = std::malloc(size != 0 ? size_t(size) : 1);
    if (data == nullptr) {
        ++refusedAllocations;
        return memFullErr;
    }
    HostBuffer* buffer = new HostBuffer{data, size_t(size), 0};
    buffers_.push_back(buffer);
    liveBytes_ += uint64_t(size);
    peakBytes = std::max(peakBytes, liveBytes_);
    *id = reinterpret_cast<BufferID>(buffer);
    return 0;
}

void* HostSimulator::lockBuffer(BufferID id) {
    // The ID is only compared with the known records until it is found, so a stale one is counted
    // and never followed.
    auto it = std::find(buffers_.begin(), buffers_.end(), reinterpret_cast<HostBuffer*>(id));
    if (it == buffers_.end()) {
        ++badFrees;
        return nullptr;
    }
    ++(*it)->locks;
    return (*it)->data;
}

void HostSimulator::unlockBuffer(BufferID id) {
    auto it = std::find(buffers_.begin(), buffers_.end(), reinterpret_cast<HostBuffer*>(id));
    if (it == buffers_.end()) {
        ++badFrees;
        return;
    }
    // Locks nest, and each unlock must match an earlier lock; one too many is counted and leaves
    // the count at zero.
    if ((*it)->locks == 0) {
        ++lockFaults;
        return;
    }
    --(*it)->locks;
}

void HostSimulator::freeBuffer(BufferID id) {
    ++freeCalls;
    auto it = std::find(buffers_.begin(), buffers_.end(), reinterpret_cast<HostBuffer*>(id));
    if (it == buffers_.end()) {
        ++badFrees;
        return;
    }
    // Freeing a locked buffer is recorded as a fault, but the buffer is released all the same.
    if ((*it)->locks != 0) {
        ++lockFaults;
    }
    liveBytes_ -= (*it)->size;
    std::free((*it)->data);
    delete *it;
    buffers_.erase(it);
}

// Like the test engine: whatever maxSpace holds now.
int32 HostSimulator::space() {
    ++spaceCalls;
    return record_->maxSpace;
}

Handle HostSimulator::newHandle(int32 size) {
    ++handlesMade;
    if (size < 0) {
        return nullptr;
    }
    // The extra byte gives a size of 0 a real block. Handles count towards neither the live bytes
    // nor the allocation limit.
    Handle handle = new char*(static_cast<char*>(std::calloc(size_t(size) + 1, 1)));
    handles_.push_back(handle);
    return handle;
}

// This host never frees its own handles.
void HostSimulator::disposeHandle(Handle) {}

int16 HostSimulator::call(PluginMainProc entry, int16 selector) {
    // Set again on every call, so several simulators can take turns.
    active = this;
    int16 result = 0;
    // Starts at zero for every selector, so nothing the module stores here lasts until the next
    // call.
    intptr_t data = 0;
    if (selector == filterSelectorStart &&
        startCalledAt == std::chrono::steady_clock::time_point{}) {
        startCalledAt = std::chrono::steady_clock::now();
    }
    if (selector == filterSelectorAbout) {
        AboutRecord about{&platform_, options_.basicSuite ? &suite_ : nullptr};
        entry(selector, &about, &data, &result);
    } else {
        entry(selector, record_, &data, &result);
    }
    // Taken at the first return after a cancel was answered, which gives the time the module
    // needed to stop.
    if (cancelAnsweredAt >= 0 && cancelReturnedAt < 0) {
        cancelReturnedAt = millisecondsSinceBegan();
    }
    // Without this option only the next advanceState() takes output back.
    if (options_.copyBackOnReturn) {
        takeBackOutData();
        record_->outData = nullptr;
    }
    syncDocument();
    return result;
}

// Stops after a failed prepare without sending finish. Once start has been sent, finish follows
// whatever happened, and an earlier error takes precedence over its result. The limit of 100000
// rounds ends a module that never empties its rectangles.
int16 HostSimulator::runFilter(PluginMainProc entry) {
    int16 result = call(entry, filterSelectorPrepare);
    if (result != 0) {
        return result;
    }
    result = call(entry, filterSelectorStart);
    // Continue while the module still asks for a rectangle.
    for (int i = 0;
         result == 0 && i < 100000 && (!isEmpty(currentOutRect()) || !isEmpty(currentInRect()));
         ++i) {
        result = call(entry, filterSelectorContinue);
    }
    const int16 finish = call(entry, filterSelectorFinish);
    return result != 0 ? result : finish;
}

}  // namespace hostsim
