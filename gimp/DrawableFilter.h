// The effect over a GIMP drawable: the filter rectangle read into memory,
// filtered by the library, and written back through the drawable's shadow
// buffer, which GIMP then merges through the selection mask.
#ifndef GIMP_DRAWABLEFILTER_H
#define GIMP_DRAWABLEFILTER_H

#include <libgimp/gimp.h>

#include <string>

#include "gimp/AreaImage.h"
#include "gimp/MorvaneValues.h"
#include "library/kelvorin.h"

struct FilterOutcome {
    GimpPDBStatusType status;
    std::string message;  // for the user, when status is not GIMP_PDB_SUCCESS
};

// The library's settings for `values`: every processor, and the random
// state a freshly loaded module starts from, so that each run of method 2
// starts there.
kelvorin_settings settingsFor(const MorvaneValues& values);

// Empty when the drawable is one the effect takes: a layer (not a group) of
// 8 bits a channel. Otherwise the message that tells the user what to choose
// or how to convert: layer groups, layer masks, channels and the selection
// are refused.
std::string refusalFor(gint32 drawable);

// The filter rectangle in the drawable's coordinates: the selection's
// bounds within the drawable, or the whole drawable without a selection.
// False when the selection leaves nothing of the drawable.
bool filterArea(gint32 drawable, GeglRectangle* area);

// The pixels of the filter rectangle, as GIMP stores them.
AreaImage readFilterArea(gint32 drawable, const GeglRectangle& area);

// Filters `pixels` (the filter rectangle as read) with `values`, showing
// progress in GIMP's progress bar, then writes them into the drawable's
// shadow buffer and merges it as an undoable step. On failure the drawable
// is unchanged.
FilterOutcome applyFilter(gint32 drawable, AreaImage& pixels, const MorvaneValues& values);

// Asked with the pixels as read, before they are filtered (the dialog):
// true to go on with `values` as it leaves them, false to cancel.
using ConfirmValues = bool (*)(gint32 drawable, AreaImage& pixels, MorvaneValues& values);

// The whole run over a drawable: refusal, rectangle, read, confirm (when
// not null), filter, write. Throws std::bad_alloc when the rectangle's
// pixels do not fit in memory.
FilterOutcome filterDrawable(gint32 drawable, MorvaneValues& values, ConfirmValues confirm);

#endif
