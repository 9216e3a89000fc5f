// kelvorin:morvane, the effect as a GEGL operation: its properties and keys,
// the formats of its pads, the input it needs for an area and the output a
// change alters, and its process(), the places where GEGL calls in. The
// property part below is read by gegl-op.h, which this file includes, once
// for each thing it generates from it.
#ifdef GEGL_PROPERTIES

// The chant's own layout: one property and its details to a paragraph.
// clang-format off
enum_start(kelvorin_morvane_method)
    enum_value_skip(KELVORIN_MORVANE_METHOD_NONE)
    enum_value(KELVORIN_MORVANE_METHOD_EVERY, "1", "1: all eight neighbours")
    enum_value(KELVORIN_MORVANE_METHOD_CHANCE, "2", "2: one in four, painterly")
enum_end(KelvorinMorvaneMethod)

property_int(light, "Light", 8)
    description("Light iterations: in each, every channel of every pixel rises by one step "
                "when a neighbour is brighter")
    value_range(0, 32)

property_int(dark, "Dark", 8)
    description("Dark iterations: in each, every channel of every pixel falls by one step "
                "when a neighbour is darker")
    value_range(0, 32)

property_enum(method, "Method", KelvorinMorvaneMethod, kelvorin_morvane_method,
              KELVORIN_MORVANE_METHOD_EVERY)
    description("Which neighbours count: all eight, or each by a chance of one in four, "
                "for a painterly texture")
// clang-format on

#else

#define GEGL_OP_FILTER
#define GEGL_OP_NAME morvane
#define GEGL_OP_C_SOURCE MorvaneOperation.cpp
// The enum's words are looked up in a message catalogue of this name, of
// which there is none yet: they show as written.
#define GETTEXT_PACKAGE "kelvorin"

#include <libintl.h>

#include <gegl-op.h>

#include <new>

#include "gegl/AreaFormat.h"
#include "gegl/AreaRender.h"
#include "gegl/FilterArea.h"
#include "library/kelvorin.h"

namespace {

// The library's settings for the operation's properties. Method 2 starts
// from the module's initial state at every render, so a render gives the
// same pixels whenever and however often it runs.
kelvorin_settings settingsOf(GeglOperation* operation) {
    const GeglProperties* o = GEGL_PROPERTIES(operation);
    kelvorin_settings settings;
    kelvorin_settings_init(&settings);
    settings.light = o->light;
    settings.dark = o->dark;
    settings.method = int(o->method);
    return settings;
}

// The filter area: the input's extent. Empty without an input, and for an
// infinite plane, which has no outermost rows and columns to keep: the
// operation then passes its input through.
GeglRectangle filterAreaOf(GeglOperation* operation) {
    const GeglRectangle* extent = gegl_operation_source_get_bounding_box(operation, "input");
    if (extent == nullptr || gegl_rectangle_is_infinite_plane(extent)) {
        return GeglRectangle{0, 0, 0, 0};
    }
    return *extent;
}

void prepare(GeglOperation* operation) {
    const AreaFormat format = areaFormatFor(gegl_operation_get_source_format(operation, "input"));
    gegl_operation_set_format(operation, "input", format.format);
    gegl_operation_set_format(operation, "output", format.format);
}

GeglRectangle get_required_for_output(GeglOperation* operation, const gchar* /*input_pad*/,
                                      const GeglRectangle* roi) {
    const GeglRectangle extent = filterAreaOf(operation);
    if (gegl_rectangle_is_empty(&extent)) {
        return *roi;
    }
    return requiredInput(extent, *roi, settingsOf(operation));
}

GeglRectangle get_invalidated_by_change(GeglOperation* operation, const gchar* /*input_pad*/,
                                        const GeglRectangle* input_region) {
    const GeglRectangle extent = filterAreaOf(operation);
    if (gegl_rectangle_is_empty(&extent)) {
        return *input_region;
    }
    return invalidatedBy(extent, *input_region, settingsOf(operation));
}

// The output over roi: the library's region call within the filter area,
// the input as it is outside it. Should the call fail (memory refused), the
// area keeps the input's pixels and GEGL's log says why.
gboolean process(GeglOperation* operation, GeglBuffer* input, GeglBuffer* output,
                 const GeglRectangle* roi, gint /*level*/) {
    const GeglRectangle extent = filterAreaOf(operation);
    GeglRectangle inside{0, 0, 0, 0};
    gegl_rectangle_intersect(&inside, roi, &extent);
    if (!gegl_rectangle_equal(&inside, roi)) {
        gegl_buffer_copy(input, roi, GEGL_ABYSS_NONE, output, roi);
    }
    if (gegl_rectangle_is_empty(&inside)) {
        return TRUE;
    }
    const AreaFormat format = areaFormatFor(gegl_operation_get_format(operation, "output"));
    kelvorin_status status = KELVORIN_ERROR_INTERNAL;
    try {
        status = renderArea(input, output, extent, inside, settingsOf(operation), format);
    } catch (const std::bad_alloc&) {
        status = KELVORIN_ERROR_NO_MEMORY;
    } catch (...) {
        status = KELVORIN_ERROR_INTERNAL;
    }
    if (status != KELVORIN_OK) {
        g_warning("kelvorin:morvane: %s; the area %d,%d %dx%d keeps its pixels",
                  kelvorin_status_message(status), inside.x, inside.y, inside.width, inside.height);
        gegl_buffer_copy(input, &inside, GEGL_ABYSS_NONE, output, &inside);
    }
    return TRUE;
}

}  // namespace

static void gegl_op_class_init(GeglOpClass* klass) {
    GeglOperationClass* operation_class = GEGL_OPERATION_CLASS(klass);
    GeglOperationFilterClass* filter_class = GEGL_OPERATION_FILTER_CLASS(klass);

    operation_class->prepare = prepare;
    operation_class->get_required_for_output = get_required_for_output;
    operation_class->get_invalidated_by_change = get_invalidated_by_change;
    filter_class->process = process;

    gegl_operation_class_set_keys(
        operation_class, "name", "kelvorin:morvane", "title", "Morvane", "categories", "artistic",
        "description",
        "Spreads light, then dark, from each pixel's neighbours: Light iterations in which each "
        "channel rises by one step where a neighbour is brighter, then Dark iterations in which "
        "it falls by one step where a neighbour is darker. The input's outermost rows and "
        "columns keep their values, and so does alpha.",
        "gimp:menu-path", "<Image>/Filters/Brindlex", "gimp:menu-label", "Morvane...", nullptr);
}

#endif
