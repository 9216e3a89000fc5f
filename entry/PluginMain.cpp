#include "entry/PluginMain.h"

#include <new>

#include "dialog/DialogRunner.h"
#include "host/Coordinates.h"
#include "host/HostMemory.h"
#include "host/HostState.h"
#include "imaging/PixelMemory.h"
#include "run/DocumentBuffer.h"
#include "run/DocumentTransfer.h"
#include "run/FilterWorkspace.h"
#include "run/HostMemorySource.h"

PixelBuffer documentBuffer;

namespace {

void doPrepare() {
    currentFilterRecord->bufferSpace = 0;
    currentFilterRecord->maxSpace = 0;
}

void doStart() {
    documentBuffer.init();
    const VPoint size = getDocumentSize();
    if (size.v < 0 || size.h < 0) {
        setHostResult(filterBadParameters);
        return;
    }
    documentBuffer.width = static_cast<uint32_t>(size.h);
    documentBuffer.height = static_cast<uint32_t>(size.v);
    // A byte count that does not fit size_t is refused before anything is
    // asked for (std::bad_alloc, so memFullErr).
    documentBuffer.allocate();
    readDocument();
    if (currentHostResult() == noErr) {
        filterWorkspace.runDialog(showParametersDialog);
    }
    if (currentHostResult() == noErr) {
        writeDocument();
    }
    documentBuffer.release();
}

void dispatch(int16 selector) {
    switch (selector) {
        case filterSelectorAbout:
        case filterSelectorParameters:
            break;
        case filterSelectorPrepare:
            doPrepare();
            break;
        case filterSelectorStart:
            doStart();
            break;
        case filterSelectorContinue:
            setOutRect(VRect{0, 0, 0, 0});
            if (basicSuite == nullptr) {
                setInRect(VRect{0, 0, 0, 0});
            }
            break;
        case filterSelectorFinish:
            documentBuffer.destroy();
            break;
        default:
            setHostResult(filterBadParameters);
            break;
    }
}

// A raised error ends the call: its code goes to the host and every block the
// module holds goes back.
void failStart(int16 code) {
    setHostResult(code);
    filterWorkspace.releaseBuffers();
    documentBuffer.release();
}

// The host state is valid only during the call that set it: on return the
// state found on entry is back, null after a call from the host, the outer
// call's own after a call made inside another.
class HostStateScope {
  public:
    HostStateScope() = default;
    HostStateScope(const HostStateScope&) = delete;
    HostStateScope& operator=(const HostStateScope&) = delete;
    ~HostStateScope() {
        hostResult = result_;
        hostData = data_;
        currentFilterRecord = record_;
        basicSuite = suite_;
        bufferProcs = procs_;
    }

  private:
    int16* result_ = hostResult;
    intptr_t* data_ = hostData;
    FilterRecord* record_ = currentFilterRecord;
    SPBasicSuite* suite_ = basicSuite;
    BufferProcs* procs_ = bufferProcs;
};

}  // namespace

extern "C" void HOST_CALL PluginMain(int16 selector, void* parameterBlock, intptr_t* data,
                                     int16* result) {
    const HostStateScope scope;
    usePixelMemory(&hostMemorySource());
    hostResult = result;
    hostData = data;
    if (selector == filterSelectorAbout) {
        const AboutRecord* about = static_cast<const AboutRecord*>(parameterBlock);
        basicSuite = about != nullptr ? about->sSPBasic : nullptr;
        bufferProcs = nullptr;
    } else {
        currentFilterRecord = static_cast<FilterRecord*>(parameterBlock);
        if (currentFilterRecord == nullptr) {
            setHostResult(filterBadParameters);
            return;
        }
        basicSuite = currentFilterRecord->sSPBasic;
        bufferProcs = currentFilterRecord->bufferProcs;
        if (currentFilterRecord->bigDocumentData != nullptr) {
            currentFilterRecord->bigDocumentData->PluginUsing32BitCoordinates = 1;
        }
    }
    // The one place where errors stop: nothing raised inside may reach the host.
    try {
        dispatch(selector);
    } catch (HostError code) {
        failStart(code);
    } catch (const std::bad_alloc&) {
        failStart(memFullErr);
    } catch (...) {
        failStart(paramErr);
    }
}
