// morvane-gimp: the plug-in's registration and its run entry, the one place
// where GIMP calls in.
#include <libgimp/gimp.h>

#include <exception>
#include <new>
#include <string>

#include "gimp/DrawableFilter.h"
#include "gimp/MorvaneDialog.h"
#include "gimp/MorvaneValues.h"

namespace {

// Run mode, image, drawable, light, dark, method. valuesFor and runOn read them by index, so the
// order in query must stay in step with theirs.
constexpr int kArgumentCount = 6;

// Called when GIMP asks what the plug-in offers, not on a filter run. The casts are there because
// GimpParamDef holds non-const strings.
void query() {
    static const GimpParamDef arguments[kArgumentCount] = {
        {GIMP_PDB_INT32, const_cast<gchar*>("run-mode"),
         const_cast<gchar*>("The run mode { RUN-INTERACTIVE (0), RUN-NONINTERACTIVE (1), "
                            "RUN-WITH-LAST-VALS (2) }")},
        {GIMP_PDB_IMAGE, const_cast<gchar*>("image"), const_cast<gchar*>("Input image")},
        {GIMP_PDB_DRAWABLE, const_cast<gchar*>("drawable"), const_cast<gchar*>("Input drawable")},
        {GIMP_PDB_INT32, const_cast<gchar*>("light"),
         const_cast<gchar*>("Light iterations (0 <= light <= 32)")},
        {GIMP_PDB_INT32, const_cast<gchar*>("dark"),
         const_cast<gchar*>("Dark iterations (0 <= dark <= 32)")},
        {GIMP_PDB_INT32, const_cast<gchar*>("method"),
         const_cast<gchar*>("1: every neighbour counts; 2: each neighbour by a chance of one "
                            "in four")},
    };
    // The image types only govern when the menu entry is active. A script can still pass an
    // indexed image, which is why refusalFor tests for it.
    gimp_install_procedure(
        kMorvaneProcedure, "Spread light, then dark, from each pixel's neighbours",
        "Runs light iterations, in which each channel of each pixel rises by one step when a "
        "neighbour is brighter, then dark iterations, in which it falls by one step when a "
        "neighbour is darker. Method 1 counts all eight neighbours; method 2 counts each by a "
        "chance of one in four, for a painterly texture. Works within the selection's bounds, "
        "blended through the selection; the outermost rows and columns of that rectangle keep "
        "their values. Layers of images of 8 bits per channel only: layer groups, layer masks, "
        "channels and the selection are refused.",
        "Kelvorin", "Kelvorin", "2026", "_Morvane...", "RGB*, GRAY*", GIMP_PLUGIN, kArgumentCount,
        0, arguments, nullptr);
    // Needs the procedure installed above, since the menu path is attached to it by name.
    gimp_plugin_menu_register(kMorvaneProcedure, "<Image>/Filters/Brindlex");
}

// The run's values: from the arguments (non-interactive), from the last
// run of the session (with last values, and to start the dialog from), or
// the defaults. False when non-interactive arguments are missing or out of
// range.
bool valuesFor(GimpRunMode mode, gint count, const GimpParam* params, MorvaneValues* values) {
    *values = kMorvaneDefaults;
    if (mode == GIMP_RUN_NONINTERACTIVE) {
        // Must come before the reads of params[3] to params[5]. The preview toggle has no argument
        // and keeps its default.
        if (count != kArgumentCount) {
            return false;
        }
        values->light = params[3].data.d_int32;
        values->dark = params[4].data.d_int32;
        values->method = params[5].data.d_int32;
        return morvaneValuesValid(*values);
    }
    MorvaneValues last;
    // The size is compared first because gimp_get_data copies the stored block without being told
    // how much room `last` has. If any test fails, the defaults stay: light 8, dark 8, method 1.
    if (gimp_get_data_size(kMorvaneProcedure) == sizeof last &&
        gimp_get_data(kMorvaneProcedure, &last) && morvaneValuesValid(last)) {
        *values = last;
    }
    return true;
}

FilterOutcome runOn(GimpRunMode mode, gint count, const GimpParam* params) {
    // Three arguments are enough for the interactive and last-values modes, which do not read
    // light, dark and method; valuesFor demands all six of a non-interactive call.
    if (count < 3 || (mode != GIMP_RUN_INTERACTIVE && mode != GIMP_RUN_NONINTERACTIVE &&
                      mode != GIMP_RUN_WITH_LAST_VALS)) {
        return {GIMP_PDB_CALLING_ERROR,
                "Morvane takes a run mode (0, 1 or 2), an image, a drawable, light, dark and "
                "method."};
    }
    MorvaneValues values;
    if (!valuesFor(mode, count, params, &values)) {
        return {GIMP_PDB_CALLING_ERROR,
                "Morvane takes light and dark from 0 to 32 and method 1 or 2."};
    }
    const gint32 drawable = params[2].data.d_drawable;
    if (!gimp_item_is_valid(drawable) || !gimp_item_is_drawable(drawable)) {
        return {GIMP_PDB_CALLING_ERROR, "Morvane: no such drawable."};
    }
    // Only an interactive run gets the dialog; with a null callback filterDrawable goes straight
    // from reading to filtering.
    FilterOutcome outcome =
        filterDrawable(drawable, values, mode == GIMP_RUN_INTERACTIVE ? runMorvaneDialog : nullptr);
    // A non-interactive caller is left to flush the displays when its own steps are done.
    if (outcome.status == GIMP_PDB_SUCCESS && mode != GIMP_RUN_NONINTERACTIVE) {
        gimp_displays_flush();
    }
    // Only interactive runs are remembered, so a script's arguments do not replace the values the
    // user last chose.
    if (outcome.status == GIMP_PDB_SUCCESS && mode == GIMP_RUN_INTERACTIVE) {
        gimp_set_data(kMorvaneProcedure, &values, sizeof values);
    }
    return outcome;
}

void run(const gchar*, gint count, const GimpParam* params, gint* returnCount,
         GimpParam** returned) {
    // Static because libgimp reads the results after run has returned; results[1] points into
    // `message`, which has to live as long.
    static GimpParam results[2];
    static std::string message;
    gegl_init(nullptr, nullptr);
    FilterOutcome outcome;
    const GimpRunMode mode =
        count >= 1 ? static_cast<GimpRunMode>(params[0].data.d_int32) : GIMP_RUN_NONINTERACTIVE;
    // libgimp calls run from C code, which an exception must not cross, so each one becomes a
    // status and a message. bad_alloc derives from std::exception and has to be caught first.
    try {
        outcome = runOn(mode, count, params);
    } catch (const std::bad_alloc&) {
        outcome = {GIMP_PDB_EXECUTION_ERROR,
                   "Morvane: not enough memory for this image; the image is unchanged."};
    } catch (const std::exception& error) {
        outcome = {GIMP_PDB_EXECUTION_ERROR,
                   std::string("Morvane: ") + error.what() + "; the image is unchanged."};
    } catch (...) {
        outcome = {GIMP_PDB_EXECUTION_ERROR, "Morvane: an internal error; the image is unchanged."};
    }
    message = outcome.message;
    results[0].type = GIMP_PDB_STATUS;
    results[0].data.d_status = outcome.status;
    *returnCount = 1;
    // Success and cancel carry no message and return the status alone; an error returns the text
    // as a second value for GIMP to show.
    if (!message.empty()) {
        results[1].type = GIMP_PDB_STRING;
        results[1].data.d_string = const_cast<gchar*>(message.c_str());
        *returnCount = 2;
    }
    *returned = results;
}

// The members are the init, quit, query and run hooks in that order; the first two are not used.
const GimpPlugInInfo kPlugInInfo = {nullptr, nullptr, query, run};

}  // namespace

// gimp_main reads the arguments GIMP started the process with and calls query or run accordingly.
int main(int argc, char* argv[]) {
    return gimp_main(&kPlugInInfo, argc, argv);
}
