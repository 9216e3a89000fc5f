// The host's binary interface: the records, callbacks and codes the module
// exchanges with the host, declared with every used field at the host's byte
// offset. Only what the module needs is named; the gaps are reserved bytes.
// The module never depends on a record's total size.
#pragma once

#include <cstddef>
#include <cstdint>

typedef int16_t int16;
typedef int32_t int32;
typedef int64_t int64;
typedef uint32_t uint32;
typedef uint8_t Boolean;

#if defined(_WIN32)
#define HOST_CALL __cdecl
#else
#define HOST_CALL
#endif

#if INTPTR_MAX == INT64_MAX
#define KELVORIN_HOST_64 1
#else
#define KELVORIN_HOST_64 0
#endif

// Reserved span whose length differs between the 32-bit and 64-bit layouts.
#define HOST_CAT2(a, b) a##b
#define HOST_CAT(a, b) HOST_CAT2(a, b)
#define HOST_GAP(x86, x64) char HOST_CAT(reserved, __LINE__)[KELVORIN_HOST_64 ? (x64) : (x86)]

// Selectors.
enum : int16 {
    filterSelectorAbout = 0,
    filterSelectorParameters = 1,
    filterSelectorPrepare = 2,
    filterSelectorStart = 3,
    filterSelectorContinue = 4,
    filterSelectorFinish = 5,
};

// Result codes, written as 16-bit signed values.
enum : int16 {
    noErr = 0,
    filterBadParameters = -30100,
    userCanceledErr = -128,
    memFullErr = -108,
    paramErr = -50,
};

// 16-bit point and rectangle.
struct Point16 {
    int16 v;
    int16 h;
};
struct Rect16 {
    int16 top;
    int16 left;
    int16 bottom;
    int16 right;
};

// 32-bit point and rectangle; bottom and right are exclusive.
struct VPoint {
    int32 v;
    int32 h;
};
struct VRect {
    int32 top;
    int32 left;
    int32 bottom;
    int32 right;
};

inline bool operator==(const VRect& a, const VRect& b) {
    return a.top == b.top && a.left == b.left && a.bottom == b.bottom && a.right == b.right;
}
inline bool operator!=(const VRect& a, const VRect& b) {
    return !(a == b);
}

struct BigDocumentStruct {
    int32 PluginUsing32BitCoordinates;
    VPoint imageSize32;
    VRect filterRect32;
    VRect inRect32;
    VRect outRect32;
    VRect maskRect32;
    VPoint floatCoord32;
    VPoint wholeSize32;
};

typedef int32(HOST_CALL* AllocateBlockProc)(size_t size, void** block);
typedef int32(HOST_CALL* FreeBlockProc)(void* block);

struct SPBasicSuite {
    void* acquireSuite;
    void* releaseSuite;
    void* isEqual;
    AllocateBlockProc AllocateBlock;
    FreeBlockProc FreeBlock;
    void* reallocateBlock;
    void* undefined;
};

struct AboutRecord {
    void* platformData;
    SPBasicSuite* sSPBasic;
};

// What platformData points to: the host's window handle comes first.
struct PlatformData {
    void* hwnd;
};

typedef Boolean(HOST_CALL* TestAbortProc)(void);
typedef void(HOST_CALL* ProgressProc)(int32 done, int32 total);
typedef int16(HOST_CALL* AdvanceStateProc)(void);

// The older memory tables, owned by the host, in natural alignment. Proc n
// (allocateProc = 1) exists only when the count that precedes the procs is
// n or more; nothing past the count may be read.
typedef struct HostBufferOpaque* BufferID;
typedef char** Handle;

struct BufferProcs {
    int16 bufferProcsVersion;
    int16 numBufferProcs;
    int16(HOST_CALL* allocateProc)(int32 size, BufferID* id);
    void*(HOST_CALL* lockProc)(BufferID id, Boolean moveHigh);
    void(HOST_CALL* unlockProc)(BufferID id);
    void(HOST_CALL* freeProc)(BufferID id);
    int32(HOST_CALL* spaceProc)(void);
    int16(HOST_CALL* reserveProc)(int32 size);
    int16(HOST_CALL* allocateProc64)(int64 size, BufferID* id);
    int64(HOST_CALL* spaceProc64)(void);
};

struct HandleProcs {
    int16 handleProcsVersion;
    int16 numHandleProcs;
    Handle(HOST_CALL* newProc)(int32 size);
    void(HOST_CALL* disposeProc)(Handle h);
    int32(HOST_CALL* getSizeProc)(Handle h);
    int16(HOST_CALL* setSizeProc)(Handle h, int32 newSize);
    void*(HOST_CALL* lockProc)(Handle h, Boolean moveHigh);
    void(HOST_CALL* unlockProc)(Handle h);
    void(HOST_CALL* recoverSpaceProc)(int32 size);
    void(HOST_CALL* disposeRegularHandleProc)(Handle h);
};

#pragma pack(push, 4)
struct FilterRecord {
    HOST_GAP(4, 4);
    TestAbortProc abortProc;
    ProgressProc progressProc;
    HOST_GAP(8, 12);
    int16 planes;
    Rect16 filterRect;
    HOST_GAP(14, 14);
    int32 maxSpace;
    int32 bufferSpace;
    Rect16 inRect;
    int16 inLoPlane;
    int16 inHiPlane;
    Rect16 outRect;
    int16 outLoPlane;
    int16 outHiPlane;
    const void* inData;  // the host's buffer: read, never written
    int32 inRowBytes;
    void* outData;
    int32 outRowBytes;
    HOST_GAP(1, 1);
    Boolean haveMask;
    HOST_GAP(26, 30);
    uint8_t hostSig[4];  // four characters, in either byte order
    HOST_GAP(4, 8);
    int16 imageMode;
    HOST_GAP(14, 14);
    Point16 wholeSize;
    HOST_GAP(40, 40);
    PlatformData* platformData;
    BufferProcs* bufferProcs;
    HOST_GAP(12, 24);
    HandleProcs* handleProcs;
    HOST_GAP(4, 4);
    int16 filterCase;
    HOST_GAP(6, 10);
    AdvanceStateProc advanceState;
    HOST_GAP(9, 13);
    Boolean supportsPadding;
    int16 inputPadding;
    int16 outputPadding;
    HOST_GAP(28, 32);
    int16 outLayerPlanes;
    HOST_GAP(28, 28);
    int32 inColumnBytes;
    int32 inPlaneBytes;
    int32 outColumnBytes;
    int32 outPlaneBytes;
    HOST_GAP(8, 16);
    int16 inTileHeight;
    int16 inTileWidth;
    HOST_GAP(12, 12);
    int16 outTileHeight;
    int16 outTileWidth;
    HOST_GAP(28, 44);
    SPBasicSuite* sSPBasic;
    HOST_GAP(4, 8);
    int32 depth;  // bits per sample
    HOST_GAP(16, 20);
    BigDocumentStruct* bigDocumentData;
    // Room for the fields a real host keeps after this one.
    HOST_GAP(112, 112);
};
#pragma pack(pop)

// The entry point's signature.
typedef void(HOST_CALL* PluginMainProc)(int16 selector, void* parameterBlock, intptr_t* data,
                                        int16* result);

#define HOST_OFFSET(field, x86, x64) \
    static_assert(offsetof(FilterRecord, field) == (KELVORIN_HOST_64 ? (x64) : (x86)), #field)

// Pinned for both layouts: 32-bit builds check the x86 column, 64-bit builds the x64 one.
HOST_OFFSET(abortProc, 4, 4);
HOST_OFFSET(progressProc, 8, 12);
HOST_OFFSET(planes, 20, 32);
HOST_OFFSET(filterRect, 22, 34);
HOST_OFFSET(maxSpace, 44, 56);
HOST_OFFSET(bufferSpace, 48, 60);
HOST_OFFSET(inRect, 52, 64);
HOST_OFFSET(inLoPlane, 60, 72);
HOST_OFFSET(inHiPlane, 62, 74);
HOST_OFFSET(outRect, 64, 76);
HOST_OFFSET(outLoPlane, 72, 84);
HOST_OFFSET(outHiPlane, 74, 86);
HOST_OFFSET(inData, 76, 88);
HOST_OFFSET(inRowBytes, 80, 96);
HOST_OFFSET(outData, 84, 100);
HOST_OFFSET(outRowBytes, 88, 108);
HOST_OFFSET(haveMask, 93, 113);
HOST_OFFSET(hostSig, 120, 144);
HOST_OFFSET(imageMode, 128, 156);
HOST_OFFSET(wholeSize, 144, 172);
HOST_OFFSET(platformData, 188, 216);
HOST_OFFSET(bufferProcs, 192, 224);
HOST_OFFSET(handleProcs, 208, 256);
HOST_OFFSET(filterCase, 216, 268);
HOST_OFFSET(advanceState, 224, 280);
HOST_OFFSET(supportsPadding, 237, 301);
HOST_OFFSET(inputPadding, 238, 302);
HOST_OFFSET(outputPadding, 240, 304);
HOST_OFFSET(outLayerPlanes, 270, 338);
HOST_OFFSET(inColumnBytes, 300, 368);
HOST_OFFSET(inPlaneBytes, 304, 372);
HOST_OFFSET(outColumnBytes, 308, 376);
HOST_OFFSET(outPlaneBytes, 312, 380);
HOST_OFFSET(inTileHeight, 324, 400);
HOST_OFFSET(inTileWidth, 326, 402);
HOST_OFFSET(outTileHeight, 340, 416);
HOST_OFFSET(outTileWidth, 342, 418);
HOST_OFFSET(sSPBasic, 372, 464);
HOST_OFFSET(depth, 380, 480);
HOST_OFFSET(bigDocumentData, 400, 504);
static_assert(offsetof(AboutRecord, sSPBasic) == (KELVORIN_HOST_64 ? 8 : 4), "sSPBasic");
static_assert(offsetof(SPBasicSuite, AllocateBlock) == (KELVORIN_HOST_64 ? 24 : 12), "Alloc");
static_assert(offsetof(SPBasicSuite, FreeBlock) == (KELVORIN_HOST_64 ? 32 : 16), "Free");
#define PROCS_OFFSET(record, field, x86, x64) \
    static_assert(offsetof(record, field) == (KELVORIN_HOST_64 ? (x64) : (x86)), #field)
PROCS_OFFSET(BufferProcs, numBufferProcs, 2, 2);
PROCS_OFFSET(BufferProcs, allocateProc, 4, 8);
PROCS_OFFSET(BufferProcs, lockProc, 8, 16);
PROCS_OFFSET(BufferProcs, unlockProc, 12, 24);
PROCS_OFFSET(BufferProcs, freeProc, 16, 32);
PROCS_OFFSET(BufferProcs, spaceProc, 20, 40);
PROCS_OFFSET(BufferProcs, reserveProc, 24, 48);
PROCS_OFFSET(BufferProcs, allocateProc64, 28, 56);
PROCS_OFFSET(BufferProcs, spaceProc64, 32, 64);
PROCS_OFFSET(HandleProcs, numHandleProcs, 2, 2);
PROCS_OFFSET(HandleProcs, newProc, 4, 8);
PROCS_OFFSET(HandleProcs, disposeProc, 8, 16);
PROCS_OFFSET(HandleProcs, lockProc, 20, 40);
PROCS_OFFSET(HandleProcs, disposeRegularHandleProc, 32, 64);
static_assert(sizeof(Rect16) == 8 && sizeof(Point16) == 4, "16-bit geometry");
static_assert(offsetof(BigDocumentStruct, imageSize32) == 4, "imageSize32");
static_assert(offsetof(BigDocumentStruct, filterRect32) == 12, "filterRect32");
static_assert(offsetof(BigDocumentStruct, inRect32) == 28, "inRect32");
static_assert(offsetof(BigDocumentStruct, outRect32) == 44, "outRect32");
static_assert(offsetof(BigDocumentStruct, maskRect32) == 60, "maskRect32");
static_assert(offsetof(BigDocumentStruct, floatCoord32) == 76, "floatCoord32");
static_assert(offsetof(BigDocumentStruct, wholeSize32) == 84, "wholeSize32");
static_assert(sizeof(BigDocumentStruct) == 92, "BigDocumentStruct size");
