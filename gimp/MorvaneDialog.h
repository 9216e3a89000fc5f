// The dialog of an interactive run: Light and Dark sliders with their
// entries, Method as a choice of two, and a live preview of the drawable.
#ifndef GIMP_MORVANEDIALOG_H
#define GIMP_MORVANEDIALOG_H

#include <libgimp/gimp.h>

#include "gimp/AreaImage.h"
#include "gimp/MorvaneValues.h"

// Shows the dialog over `drawable`, whose filter rectangle `pixels` holds
// as read, starting from `values`. True on OK, with the chosen values in
// `values`; false on Cancel or when the dialog is closed, `values` then as
// it was given. `pixels` is only read.
bool runMorvaneDialog(gint32 drawable, AreaImage& pixels, MorvaneValues& values);

#endif
