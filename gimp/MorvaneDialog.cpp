/*
 * Lets the user choose the effect's values while a preview shows their result. The controls write
 * straight into a working copy of the values and then invalidate the preview, whose handler
 * filters the visible part again from that copy. The pixels as read are shared by every redraw and
 * stay unchanged. The copy reaches the caller only on OK.
 */
#include "gimp/MorvaneDialog.h"

#include <libgimp/gimpui.h>

#include <cstring>
#include <exception>
#include <vector>

#include "gimp/DrawableFilter.h"
#include "library/kelvorin.h"

namespace {

// What the preview's handler needs, passed as its user data. It owns nothing: the pointers lead to
// the caller's pixels and to the dialog's working copy, so a redraw uses what the controls last
// stored.
struct PreviewSource {
    gint32 drawable;
    AreaImage* pixels;
    const MorvaneValues* values;
};

// Fills the preview's visible area with the drawable's pixels and, where it
// meets the filter rectangle, with those the full run gives there. The
// preview blends them through the selection mask as GIMP's filters do.
void drawPreview(GimpPreview* preview, const PreviewSource& source) {
    gint left = 0;
    gint top = 0;
    gint width = 0;
    gint height = 0;
    gimp_preview_get_position(preview, &left, &top);
    gimp_preview_get_size(preview, &width, &height);
    if (width <= 0 || height <= 0) {
        return;
    }
    AreaImage& pixels = *source.pixels;
    const int channels = pixels.channels();
    const size_t rowBytes = static_cast<size_t>(width) * static_cast<size_t>(channels);
    // Allocated before the GEGL buffer is fetched, so a failure here leaves no reference to
    // release.
    std::vector<guchar> shown(rowBytes * static_cast<size_t>(height));
    const GeglRectangle visible{left, top, width, height};
    GeglBuffer* buffer = gimp_drawable_get_buffer(source.drawable);
    gegl_buffer_get(buffer, &visible, 1.0, gimp_drawable_get_format(source.drawable), shown.data(),
                    GEGL_AUTO_ROWSTRIDE, GEGL_ABYSS_NONE);
    g_object_unref(buffer);

    GeglRectangle inside;
    // False when the view lies wholly outside the filter rectangle; the drawable's own pixels are
    // then shown alone.
    if (gegl_rectangle_intersect(&inside, &visible, &pixels.area())) {
        const GeglRectangle& area = pixels.area();
        // The window counts from the filter rectangle's corner, not the drawable's. With the
        // rectangle at x = 40 and the view at x = 30, `inside` starts at 40 and the window at 0.
        const kelvorin_rect window{
            static_cast<uint32_t>(inside.x - area.x), static_cast<uint32_t>(inside.y - area.y),
            static_cast<uint32_t>(inside.width), static_cast<uint32_t>(inside.height)};
        const kelvorin_image image = pixels.image();
        const size_t filteredRow =
            static_cast<size_t>(inside.width) * static_cast<size_t>(channels);
        // The result gets a buffer of its own because `pixels` must keep the values as read for
        // the next redraw and for the final run.
        std::vector<uint8_t> filtered(filteredRow * static_cast<size_t>(inside.height));
        const kelvorin_image out{filtered.data(), window.width, window.height, filteredRow,
                                 image.layout};
        const kelvorin_settings settings = settingsFor(*source.values);
        // The whole area goes in along with the window, since pixels at the window's edge depend
        // on neighbours beyond it. On failure nothing is drawn and the preview keeps its last
        // picture.
        if (kelvorin_filter_window(&image, nullptr, &window, &settings, &out) != KELVORIN_OK) {
            return;
        }
        for (gint row = 0; row < inside.height; ++row) {
            // Here the offset counts from the view's corner: in the same example 40 - 30 = 10
            // pixels, or 30 bytes in RGB.
            guchar* target = shown.data() + static_cast<size_t>(inside.y - top + row) * rowBytes +
                             static_cast<size_t>(inside.x - left) * static_cast<size_t>(channels);
            std::memcpy(target, filtered.data() + static_cast<size_t>(row) * filteredRow,
                        filteredRow);
        }
    }
    gimp_preview_draw_buffer(preview, shown.data(), static_cast<gint>(rowBytes));
}

// The preview's "invalidated" handler: an outer edge, so nothing escapes it.
void onPreviewInvalidated(GimpPreview* preview, gpointer data) {
    try {
        drawPreview(preview, *static_cast<const PreviewSource*>(data));
    } catch (const std::exception&) {
        // Memory for the preview refused: the preview keeps what it showed.
    }
}

// A "notify::update" handler; the property's description is not needed.
void onPreviewToggled(GObject* preview, gpointer /*property*/, gpointer data) {
    // Kept in the working copy, so after OK the toggle's state is stored with the other values and
    // the next dialog starts with it.
    static_cast<MorvaneValues*>(data)->preview = gimp_preview_get_update(GIMP_PREVIEW(preview));
}

// Adds one labelled slider with its entry, bound to `value`, which must outlive the widgets
// because the handler writes through the pointer.
GtkObject* addIterationsSlider(GtkTable* table, int row, const char* label, int32_t* value,
                               GtkWidget* preview) {
    // The range is constrained, so the entry cannot leave 0 to 32 and the stored number always
    // passes morvaneValuesValid.
    GtkObject* adjustment =
        gimp_scale_entry_new(table, 0, row, label, 200, 0, *value, 0, kMorvaneIterationsMax, 1, 4,
                             0, TRUE, 0, 0, nullptr, nullptr);
    // Handlers run in the order they are connected: the new number is stored before the preview is
    // invalidated.
    g_signal_connect(adjustment, "value-changed", G_CALLBACK(gimp_int_adjustment_update), value);
    g_signal_connect_swapped(adjustment, "value-changed", G_CALLBACK(gimp_preview_invalidate),
                             preview);
    return adjustment;
}

}  // namespace

bool runMorvaneDialog(gint32 drawable, AreaImage& pixels, MorvaneValues& values) {
    // The controls edit this copy, so Cancel needs no undoing.
    MorvaneValues chosen = values;
    // Sets up GTK, so it must come before the first widget is made.
    gimp_ui_init("morvane-gimp", FALSE);

    GtkWidget* dialog = gimp_dialog_new("Morvane", "morvane-gimp", nullptr, GtkDialogFlags(0),
                                        gimp_standard_help_func, kMorvaneProcedure, "_Cancel",
                                        GTK_RESPONSE_CANCEL, "_OK", GTK_RESPONSE_OK, nullptr);
    gtk_dialog_set_alternative_button_order(GTK_DIALOG(dialog), GTK_RESPONSE_OK,
                                            GTK_RESPONSE_CANCEL, -1);
    gimp_window_set_transient(GTK_WINDOW(dialog));

    GtkWidget* box = gtk_vbox_new(FALSE, 12);
    gtk_container_set_border_width(GTK_CONTAINER(box), 12);
    gtk_box_pack_start(GTK_BOX(gtk_dialog_get_content_area(GTK_DIALOG(dialog))), box, TRUE, TRUE,
                       0);

    GtkWidget* preview = gimp_drawable_preview_new_from_drawable_id(drawable);
    gimp_preview_set_update(GIMP_PREVIEW(preview), chosen.preview != 0);
    gtk_box_pack_start(GTK_BOX(box), preview, TRUE, TRUE, 0);
    PreviewSource source{drawable, &pixels, &chosen};
    g_signal_connect(preview, "invalidated", G_CALLBACK(onPreviewInvalidated), &source);
    g_signal_connect(preview, "notify::update", G_CALLBACK(onPreviewToggled), &chosen);

    // Two rows, one a slider, and three columns, for label, scale and entry.
    GtkWidget* table = gtk_table_new(2, 3, FALSE);
    gtk_table_set_col_spacings(GTK_TABLE(table), 6);
    gtk_table_set_row_spacings(GTK_TABLE(table), 6);
    gtk_box_pack_start(GTK_BOX(box), table, FALSE, FALSE, 0);
    addIterationsSlider(GTK_TABLE(table), 0, "_Light:", &chosen.light, preview);
    addIterationsSlider(GTK_TABLE(table), 1, "_Dark:", &chosen.dark, preview);

    GtkWidget* method1 = nullptr;
    GtkWidget* method2 = nullptr;
    // The button's item value, 1 or 2, is what the callback stores in chosen.method. That callback
    // is connected as the group is built, ahead of the two preview handlers below.
    GtkWidget* methods = gimp_int_radio_group_new(
        TRUE, "Method", G_CALLBACK(gimp_radio_button_update), &chosen.method, chosen.method,
        "_1: every neighbour counts", 1, &method1, "_2: each neighbour by a chance of one in four",
        2, &method2, nullptr);
    g_signal_connect_swapped(method1, "toggled", G_CALLBACK(gimp_preview_invalidate), preview);
    g_signal_connect_swapped(method2, "toggled", G_CALLBACK(gimp_preview_invalidate), preview);
    gtk_box_pack_start(GTK_BOX(box), methods, FALSE, FALSE, 0);

    gtk_widget_show_all(dialog);
    const bool confirmed = gimp_dialog_run(GIMP_DIALOG(dialog)) == GTK_RESPONSE_OK;
    // The widgets' handlers point to `source` and `chosen` on this stack frame, so the dialog has
    // to go before the function returns.
    gtk_widget_destroy(dialog);
    if (confirmed) {
        values = chosen;
    }
    return confirmed;
}
