/*
 * Runs the effect on one drawable, from the first check to the merged result. filterDrawable
 * leads: it refuses unsuitable drawables, finds the rectangle, reads it into an AreaImage, lets
 * the confirm callback adjust the values, and hands both to applyFilter. The drawable itself is
 * touched only by the merge at the end, so a refusal, a cancel or a library error leaves it as it
 * was.
 */
#include "gimp/DrawableFilter.h"

namespace {

// The casts come before the division, which in integers would give 0 until the end; 50 of 200
// gives 0.25.
void reportProgress(void*, uint64_t done, uint64_t total) {
    gimp_progress_update(static_cast<gdouble>(done) / static_cast<gdouble>(total));
}

}  // namespace

// Init comes first so that the fields not copied here hold the library's defaults. The preview
// toggle concerns only the dialog and is not passed on.
kelvorin_settings settingsFor(const MorvaneValues& values) {
    kelvorin_settings settings;
    kelvorin_settings_init(&settings);
    settings.light = values.light;
    settings.dark = values.dark;
    settings.method = values.method;
    return settings;
}

std::string refusalFor(gint32 drawable) {
    // The selection and layer masks are channels too, so they come first.
    if (gimp_item_is_selection(drawable)) {
        return "Morvane works on a layer's pixels, not on the selection. Choose a layer in the "
               "Layers dialog, then run Morvane again.";
    }
    if (gimp_item_is_layer_mask(drawable)) {
        return "Morvane works on a layer's pixels, not on a layer mask. Click the layer's own "
               "thumbnail in the Layers dialog, then run Morvane again.";
    }
    if (gimp_item_is_channel(drawable)) {
        return "Morvane works on a layer's pixels, not on a channel (a Quick Mask is one too). "
               "Choose a layer in the Layers dialog, then run Morvane again.";
    }
    if (gimp_item_is_group(drawable)) {
        return "Morvane works on a layer's pixels, not on a layer group. Choose one of the "
               "group's layers, or merge the group into one layer, then run Morvane again.";
    }
    // Must precede the precision test: indexed images are 8-bit too and would pass it.
    if (gimp_drawable_is_indexed(drawable)) {
        return "Morvane works on RGB and grayscale images. Convert the image with "
               "Image > Mode > RGB, then run Morvane again.";
    }
    const GimpPrecision precision = gimp_image_get_precision(gimp_item_get_image(drawable));
    if (precision == GIMP_PRECISION_U8_GAMMA || precision == GIMP_PRECISION_U8_LINEAR) {
        return {};
    }
    return "Morvane works on images of 8 bits per channel. Convert the image with "
           "Image > Precision > 8 bit integer, then run Morvane again.";
}

bool filterArea(gint32 drawable, GeglRectangle* area) {
    gint x = 0;
    gint y = 0;
    gint width = 0;
    gint height = 0;
    if (!gimp_drawable_mask_intersect(drawable, &x, &y, &width, &height) || width <= 0 ||
        height <= 0) {
        return false;
    }
    *area = GeglRectangle{x, y, width, height};
    return true;
}

AreaImage readFilterArea(gint32 drawable, const GeglRectangle& area) {
    GeglBuffer* buffer = gimp_drawable_get_buffer(drawable);
    AreaImage pixels(buffer, gimp_drawable_get_format(drawable), area);
    g_object_unref(buffer);
    return pixels;
}

FilterOutcome applyFilter(gint32 drawable, AreaImage& pixels, const MorvaneValues& values) {
    kelvorin_settings settings = settingsFor(values);
    // Set here and not in settingsFor, which the dialog's preview shares, so that preview runs do
    // not get this callback.
    settings.progress = reportProgress;
    gimp_progress_init("Morvane");
    const kelvorin_image image = pixels.image();
    const kelvorin_status status = kelvorin_filter(&image, nullptr, &settings);
    if (status != KELVORIN_OK) {
        return {GIMP_PDB_EXECUTION_ERROR,
                std::string("Morvane: ") + kelvorin_status_message(status)};
    }
    gimp_progress_update(1.0);

    GeglBuffer* shadow = gimp_drawable_get_shadow_buffer(drawable);
    pixels.write(shadow);
    // The flush sends the written tiles to GIMP and has to precede the merge, which GIMP does from
    // its own copy of the shadow buffer.
    gegl_buffer_flush(shadow);
    g_object_unref(shadow);
    const GeglRectangle& area = pixels.area();
    if (!gimp_drawable_merge_shadow(drawable, TRUE)) {
        return {GIMP_PDB_EXECUTION_ERROR, "Morvane: GIMP did not take the filtered pixels."};
    }
    gimp_drawable_update(drawable, area.x, area.y, area.width, area.height);
    return {GIMP_PDB_SUCCESS, {}};
}

FilterOutcome filterDrawable(gint32 drawable, MorvaneValues& values, ConfirmValues confirm) {
    std::string refusal = refusalFor(drawable);
    if (!refusal.empty()) {
        return {GIMP_PDB_EXECUTION_ERROR, std::move(refusal)};
    }
    GeglRectangle area;
    // Nothing to filter counts as success: no dialog opens and no undo step is made.
    if (!filterArea(drawable, &area)) {
        return {GIMP_PDB_SUCCESS, {}};
    }
    AreaImage pixels = readFilterArea(drawable, area);
    // The callback may change `values`; the caller sees the change through the reference.
    if (confirm != nullptr && !confirm(drawable, pixels, values)) {
        return {GIMP_PDB_CANCEL, {}};
    }
    return applyFilter(drawable, pixels, values);
}
