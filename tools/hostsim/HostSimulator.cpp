#include "tools/hostsim/HostSimulator.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace hostsim {

namespace {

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

int16 to16(int32 value) {
    return static_cast<int16>(std::min<int32>(std::max<int32>(value, -32768), 32767));
}

Rect16 toRect16(const VRect& r) {
    return Rect16{to16(r.top), to16(r.left), to16(r.bottom), to16(r.right)};
}

bool isEmpty(const VRect& r) {
    return r.bottom <= r.top || r.right <= r.left;
}

}  // namespace

Document::Document(int32_t w, int32_t h, int planeCount)
    : width(w), height(h), planes(size_t(planeCount), std::vector<uint8_t>(size_t(w) * h)) {}

bool Document::operator==(const Document& other) const {
    return width == other.width && height == other.height && planes == other.planes;
}

HostSimulator::HostSimulator(Document& document, const HostOptions& options)
    : document_(document), options_(options), recordStorage_(2048, 0) {
    active = this;
    record_ = reinterpret_cast<FilterRecord*>(recordStorage_.data());
    FilterRecord& r = *record_;
    r.abortProc = abortTrampoline;
    r.progressProc = progressTrampoline;
    r.planes = options.planes;
    const VRect filter =
        options.useFilterRect ? options.filterRect : VRect{0, 0, document.height, document.width};
    r.filterRect = toRect16(filter);
    r.wholeSize = Point16{to16(document.height), to16(document.width)};
    r.outTileHeight = options.tileHeight;
    r.outTileWidth = options.tileWidth;
    r.filterCase = options.filterCase;
    r.outLayerPlanes = options.outLayerPlanes;
    r.advanceState = options.advanceState ? advanceStateTrampoline : nullptr;
    r.maxSpace = 1 << 30;
    r.bufferSpace = 1 << 20;
    suite_.AllocateBlock = allocateTrampoline;
    suite_.FreeBlock = freeTrampoline;
    r.sSPBasic = options.basicSuite ? &suite_ : nullptr;
    platform_.hwnd = options.ownerWindow;
    r.platformData = &platform_;
    big_.PluginUsing32BitCoordinates = 0;
    big_.imageSize32 = VPoint{document.height, document.width};
    big_.wholeSize32 = VPoint{document.height, document.width};
    big_.filterRect32 = filter;
    r.bigDocumentData = options.bigDocument ? &big_ : nullptr;
}

HostSimulator::~HostSimulator() {
    for (const Block& b : blocks_) {
        std::free(b.pointer);
    }
    if (active == this) {
        active = nullptr;
    }
}

void HostSimulator::claimDocumentSize(int32 width, int32 height) {
    record_->wholeSize = Point16{to16(height), to16(width)};
    record_->filterRect = toRect16(VRect{0, 0, height, width});
    big_.imageSize32 = VPoint{height, width};
    big_.wholeSize32 = VPoint{height, width};
    big_.filterRect32 = VRect{0, 0, height, width};
}

size_t HostSimulator::outstandingBlocks() const {
    return blocks_.size();
}

VRect HostSimulator::currentOutRect() const {
    if (record_->bigDocumentData != nullptr && big_.PluginUsing32BitCoordinates != 0) {
        return big_.outRect32;
    }
    const Rect16& o = record_->outRect;
    return VRect{o.top, o.left, o.bottom, o.right};
}

void HostSimulator::storeOutRect(const VRect& rect) {
    if (record_->bigDocumentData != nullptr && big_.PluginUsing32BitCoordinates != 0) {
        big_.outRect32 = rect;
    } else {
        record_->outRect = toRect16(rect);
    }
}

void HostSimulator::takeBackOutData() {
    if (servedPlane_ < 0) {
        return;
    }
    const VRect& r = servedRect_;
    std::vector<uint8_t>& plane = document_.planes[size_t(servedPlane_)];
    const int32 width = r.right - r.left;
    for (int32 i = 0; i < r.bottom - r.top; ++i) {
        const uint8_t* row = outBuffer_.data() + size_t(i) * servedRowBytes_;
        const int32 y = r.top + i;
        for (int32 j = 0; j < servedRowBytes_; ++j) {
            const int32 x = r.left + j;
            const bool inDocument =
                j < width && y >= 0 && y < document_.height && x >= 0 && x < document_.width;
            if (inDocument) {
                plane[size_t(y) * document_.width + x] = row[j];
            } else if (j >= width && row[j] != kPaddingByte) {
                // Past the row's end. Bytes of the rectangle outside the
                // document are the module's to write.
                ++paddingFaults;
            }
        }
    }
    servedPlane_ = -1;
}

void HostSimulator::serve(const VRect& r, int16 plane) {
    const int32 width = r.right - r.left;
    servedRowBytes_ = width + options_.rowPadding;
    outBuffer_.assign(size_t(servedRowBytes_) * (r.bottom - r.top), kPaddingByte);
    const std::vector<uint8_t>& source = document_.planes[size_t(plane)];
    for (int32 i = 0; i < r.bottom - r.top; ++i) {
        const int32 y = r.top + i;
        if (y < 0 || y >= document_.height) {
            continue;
        }
        uint8_t* row = outBuffer_.data() + size_t(i) * servedRowBytes_;
        for (int32 j = 0; j < width; ++j) {
            const int32 x = r.left + j;
            if (x >= 0 && x < document_.width) {
                row[j] = source[size_t(y) * document_.width + x];
            }
        }
    }
    servedRect_ = r;
    servedPlane_ = plane;
    record_->outData = outBuffer_.data();
    record_->outRowBytes = servedRowBytes_;
}

int16 HostSimulator::advanceState() {
    ++advanceCalls;
    if (options_.observeAdvance) {
        options_.observeAdvance(advanceCalls);
    }
    takeBackOutData();
    record_->outData = nullptr;
    if (options_.failAdvanceAt == advanceCalls) {
        return options_.failAdvanceCode;
    }
    VRect rect = currentOutRect();
    const int16 plane = record_->outLoPlane;
    if (options_.alterOutRect) {
        rect = options_.alterOutRect(rect, advanceCalls);
        storeOutRect(rect);
    }
    if (isEmpty(rect)) {
        return 0;
    }
    if (plane < 0 || size_t(plane) >= document_.planes.size() || plane != record_->outHiPlane) {
        return paramErr;
    }
    // A real host serves only what lies in the document.
    const bool inside = rect.top >= 0 && rect.left >= 0 && rect.bottom <= document_.height &&
                        rect.right <= document_.width;
    if (!inside && !options_.alterOutRect) {
        return paramErr;
    }
    requests.push_back(Request{rect, plane});
    serve(rect, plane);
    return 0;
}

void HostSimulator::progress(int32 done, int32 total) {
    progressCalls.push_back(ProgressCall{done, total});
}

Boolean HostSimulator::testAbort() {
    ++abortTests;
    return options_.cancelAtAbortTest == abortTests ? 1 : 0;
}

int32 HostSimulator::allocateBlock(size_t size, void** block) {
    ++allocationCalls;
    const bool overLimit =
        options_.allocationLimit != 0 && liveBytes_ + size > options_.allocationLimit;
    if (options_.refuseAllocationAt == allocationCalls || overLimit) {
        ++refusedAllocations;
        return options_.refuseCode;
    }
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

int16 HostSimulator::call(PluginMainProc entry, int16 selector) {
    active = this;
    int16 result = 0;
    intptr_t data = 0;
    if (selector == filterSelectorAbout) {
        AboutRecord about{&platform_, options_.basicSuite ? &suite_ : nullptr};
        entry(selector, &about, &data, &result);
    } else {
        entry(selector, record_, &data, &result);
    }
    takeBackOutData();
    record_->outData = nullptr;
    return result;
}

int16 HostSimulator::runFilter(PluginMainProc entry) {
    int16 result = call(entry, filterSelectorPrepare);
    if (result != 0) {
        return result;
    }
    result = call(entry, filterSelectorStart);
    // Continue while the module still asks for a rectangle.
    for (int i = 0; result == 0 && i < 100000 && !isEmpty(currentOutRect()); ++i) {
        result = call(entry, filterSelectorContinue);
    }
    const int16 finish = call(entry, filterSelectorFinish);
    return result != 0 ? result : finish;
}

}  // namespace hostsim
