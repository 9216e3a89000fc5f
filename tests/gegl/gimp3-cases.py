# kelvorin:morvane in GIMP 3, one gimp-console-3.0 session through
# python-fu-eval (tests/gegl/gimp3-test.sh): the registration as GIMP's
# filter config shows it, then each case on a copy of one of the checker's
# inputs, as merged filters and as non-destructive ones (one of them saved
# in an XCF and loaded again). Each case's image is exported as
# WORK/out-NAME.png (colours of transparent pixels kept) and named in
# WORK/expect.txt with what the checker is to compare it with:
#   NAME INPUT LIGHT DARK METHOD MODE RECT
# (MODE and RECT as kelvorin_gegl_check compare takes them, "-" for none),
# or "NAME failed: WHY"; the first line is "registration ok" (or what is
# wrong with it) and the last "end". WORK comes in the environment as KELVORIN_WORK.
import os
import traceback

import gi

gi.require_version("Gimp", "3.0")
from gi.repository import Gimp, Gio  # noqa: E402

work = os.environ["KELVORIN_WORK"]
OP = "kelvorin:morvane"

# name, input, light, dark, method, how (merged / nde / xcf / edited), selection
# (x, y, w, h) or None, layer offset (x, y) or None, and the selection's
# feather radius where it has one.
CASES = [
    ("rgb-method1", "rgb", 8, 8, 1, "merged", None, None),
    ("rgb-method2", "rgb", 12, 12, 2, "merged", None, None),
    # Every render starts method 2 from the same state: the same again.
    ("rgb-method2-again", "rgb", 12, 12, 2, "merged", None, None),
    ("rgb-selection", "rgb", 5, 3, 1, "merged", (9, 6, 30, 21), None),
    ("rgb-offset-layer-selection", "rgb", 5, 3, 2, "merged", (12, 9, 30, 21), (5, 3)),
    # A feather of 2 leaves full strength within 2 pixels of the bounds'
    # edge, where the filter area's edge still shows.
    ("rgb-feathered", "rgb", 8, 8, 1, "merged", (10, 8, 44, 28), None, 2),
    ("rgb-nde", "rgb", 8, 8, 2, "nde", None, None),
    ("rgb-nde-selection", "rgb", 5, 3, 1, "nde", (9, 6, 30, 21), None),
    ("rgb-nde-xcf", "rgb", 7, 9, 2, "xcf", None, None),
    # Added at the defaults, then edited to these values.
    ("rgb-nde-edited", "rgb", 3, 11, 2, "edited", None, None),
    ("rgba-method2", "rgba", 8, 8, 2, "merged", None, None),
    ("rgba-nde", "rgba", 6, 4, 1, "nde", None, None),
    ("gray-method1", "gray", 8, 8, 1, "merged", None, None),
    ("graya-method2", "graya", 6, 10, 2, "merged", None, None),
]


def load(path):
    return Gimp.file_load(Gimp.RunMode.NONINTERACTIVE, Gio.File.new_for_path(path))


def export_png(image, path):
    procedure = Gimp.get_pdb().lookup_procedure("file-png-export")
    config = procedure.create_config()
    config.set_property("run-mode", Gimp.RunMode.NONINTERACTIVE)
    config.set_property("image", image)
    config.set_property("file", Gio.File.new_for_path(path))
    config.set_property("save-transparent", True)
    result = procedure.run(config)
    if result.index(0) != Gimp.PDBStatusType.SUCCESS:
        raise RuntimeError("file-png-export failed")


def new_filter(layer, light, dark, method):
    drawable_filter = Gimp.DrawableFilter.new(layer, OP, "")
    config = drawable_filter.get_config()
    config.set_property("light", light)
    config.set_property("dark", dark)
    config.set_property("method", str(method))
    return drawable_filter


def registration_problem():
    image = load(os.path.join(work, "in-rgb.png"))
    try:
        config = Gimp.DrawableFilter.new(image.get_layers()[0], OP, "").get_config()
        arguments = config.list_properties()
        names = [argument.name for argument in arguments]
        if names != ["light", "dark", "method"]:
            return "the filter's arguments are %s" % names
        for argument in arguments[:2]:
            if (argument.minimum, argument.maximum, argument.get_default_value()) != (0, 32, 8):
                return "%s is not 0 to 32, default 8" % argument.name
        choice = Gimp.param_spec_choice_get_choice(arguments[2])
        nicks = list(choice.list_nicks())
        default = Gimp.param_spec_choice_get_default(arguments[2])
        if nicks != ["1", "2"] or default != "1":
            return "method's choices are %s, default %s" % (nicks, default)
        if "all eight" not in choice.get_label("1") or "one in four" not in choice.get_label(
            "2"
        ):
            return "method's words are %s and %s" % (choice.get_label("1"), choice.get_label("2"))
        return ""
    finally:
        image.delete()


def run_case(name, source, light, dark, method, how, selection, offset, feather=0):
    image = load(os.path.join(work, "in-%s.png" % source))
    layer = image.get_layers()[0]
    if offset:
        layer.set_offsets(*offset)
    if selection:
        Gimp.context_push()
        if feather:
            Gimp.context_set_feather(True)
            Gimp.context_set_feather_radius(feather, feather)
        image.select_rectangle(Gimp.ChannelOps.REPLACE, *selection)
        Gimp.context_pop()
        _, _, x1, y1, x2, y2 = Gimp.Selection.bounds(image)
    if how == "edited":
        drawable_filter = new_filter(layer, 8, 8, 1)
        layer.append_filter(drawable_filter)
        config = drawable_filter.get_config()
        config.set_property("light", light)
        config.set_property("dark", dark)
        config.set_property("method", str(method))
        drawable_filter.update()
    else:
        drawable_filter = new_filter(layer, light, dark, method)
    if how == "merged":
        layer.merge_filter(drawable_filter)
    elif how != "edited":
        layer.append_filter(drawable_filter)
    if how == "xcf":
        # Saved with its filter and loaded again: the filter is still there,
        # with its values, and renders the same.
        xcf = os.path.join(work, "%s.xcf" % name)
        Gimp.file_save(Gimp.RunMode.NONINTERACTIVE, image, Gio.File.new_for_path(xcf), None)
        image.delete()
        image = load(xcf)
        layer = image.get_layers()[0]
        filters = layer.get_filters()
        kept = [
            (f.get_operation_name(), f.get_config().get_property("light"),
             f.get_config().get_property("dark"), f.get_config().get_property("method"))
            for f in filters
        ]
        if kept != [(OP, light, dark, str(method))]:
            raise RuntimeError("the XCF holds the filters %s" % kept)
    if offset:
        # The layer's own pixels: the canvas cut to the layer.
        image.resize_to_layers()
    export_png(image, os.path.join(work, "out-%s.png" % name))
    if source.startswith("gray") and image.get_base_type() != Gimp.ImageBaseType.GRAY:
        raise RuntimeError("the gray image is no longer gray")
    image.delete()
    # A merged filter's area is the selection's bounds; a non-destructive
    # one filters the whole layer, masked by the selection.
    if selection is None:
        mode, rect = "-", "-"
    elif feather:
        # Blended through the feather; full strength inside the selection
        # less the feather.
        x, y, w, h = selection
        mode = "--blended"
        rect = "%d,%d,%d,%d/%d,%d,%d,%d" % (x1, y1, x2 - x1, y2 - y1, x + feather, y + feather,
                                            w - 2 * feather, h - 2 * feather)
    else:
        x, y, w, h = selection
        if offset:
            x, y = x - offset[0], y - offset[1]
        mode = "--rect" if how == "merged" else "--masked"
        rect = "%d,%d,%d,%d" % (x, y, w, h)
    return "%s %s %d %d %d %s %s" % (name, source, light, dark, method, mode, rect)


with open(os.path.join(work, "expect.txt"), "w") as expect:
    try:
        problem = registration_problem()
    except Exception:
        problem = traceback.format_exc().replace("\n", " ")
    expect.write("registration %s\n" % (problem or "ok"))
    for case in CASES:
        try:
            expect.write(run_case(*case) + "\n")
        except Exception:
            expect.write("%s failed: %s\n" % (case[0], traceback.format_exc().replace("\n", " ")))
        expect.flush()
    expect.write("end\n")
