/*
 * Gives the current filter record's size and rectangles one 32-bit interface. Each accessor asks
 * bigDocument() afresh which set of fields is in use and otherwise takes the 16-bit ones, so a
 * change of the flag takes effect at the next call. currentFilterRecord must point to a record
 * before any of them is called.
 */
#include "host/Coordinates.h"

#include "host/HostState.h"

// Null stands for the 16-bit fields, whether the block is absent or its flag is zero.
static BigDocumentStruct* bigDocument() {
    BigDocumentStruct* big = currentFilterRecord->bigDocumentData;
    return big != nullptr && big->PluginUsing32BitCoordinates != 0 ? big : nullptr;
}

static VRect widen(const Rect16& r) {
    return VRect{r.top, r.left, r.bottom, r.right};
}

VPoint getDocumentSize() {
    if (BigDocumentStruct* big = bigDocument()) {
        return big->wholeSize32;
    }
    const Point16 size = currentFilterRecord->wholeSize;
    return VPoint{size.v, size.h};
}

VRect getFilterRect() {
    if (BigDocumentStruct* big = bigDocument()) {
        return big->filterRect32;
    }
    return widen(currentFilterRecord->filterRect);
}

VRect getOutRect() {
    if (BigDocumentStruct* big = bigDocument()) {
        return big->outRect32;
    }
    return widen(currentFilterRecord->outRect);
}

// Values beyond the int16 range wrap: 40000 is stored as -25536.
static void store16(Rect16& out, const VRect& rect) {
    out.top = static_cast<int16>(rect.top);
    out.left = static_cast<int16>(rect.left);
    out.bottom = static_cast<int16>(rect.bottom);
    out.right = static_cast<int16>(rect.right);
}

void setOutRect(const VRect& rect) {
    if (BigDocumentStruct* big = bigDocument()) {
        big->outRect32 = rect;
        return;
    }
    store16(currentFilterRecord->outRect, rect);
}

VRect getInRect() {
    if (BigDocumentStruct* big = bigDocument()) {
        return big->inRect32;
    }
    return widen(currentFilterRecord->inRect);
}

void setInRect(const VRect& rect) {
    if (BigDocumentStruct* big = bigDocument()) {
        big->inRect32 = rect;
        return;
    }
    store16(currentFilterRecord->inRect, rect);
}
