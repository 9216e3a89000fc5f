#include "command/ImageFile.h"

#include <cstring>

#include <string>

namespace {

void onEval(VipsImage* /*image*/, VipsProgress* progress, void* context) {
    const CodingProgress& report = *static_cast<const CodingProgress*>(context);
    report.report(report.context, progress->percent / 100.0);
}

// Reports image's evaluation to progress while it lives: the image stops
// reporting when it goes.
class FollowedProgress {
  public:
    // Keeps a pointer to progress, not a copy, so the caller's CodingProgress must outlive this
    // object.
    FollowedProgress(VipsImage* image, const CodingProgress& progress) : image_(image) {
        vips_image_set_progress(image_, TRUE);
        handler_ = g_signal_connect(image_, "eval", G_CALLBACK(onEval),
                                    const_cast<CodingProgress*>(&progress));
    }
    ~FollowedProgress() {
        // Disconnected so that no later evaluation calls onEval with a pointer to a progress that
        // has gone.
        g_signal_handler_disconnect(image_, handler_);
        vips_image_set_progress(image_, FALSE);
    }
    // A copy would disconnect the same handler twice.
    FollowedProgress(const FollowedProgress&) = delete;
    FollowedProgress& operator=(const FollowedProgress&) = delete;

  private:
    VipsImage* image_;
    gulong handler_;
};

const char* formatName(VipsBandFormat format) {
    switch (format) {
        case VIPS_FORMAT_USHORT:
        case VIPS_FORMAT_SHORT:
            return "16 bits";
        case VIPS_FORMAT_UINT:
        case VIPS_FORMAT_INT:
            return "32 bits";
        case VIPS_FORMAT_FLOAT:
        case VIPS_FORMAT_DOUBLE:
            return "floating point";
        default:
            return "an unsupported sample format";
    }
}

std::string messageOr(const std::string& message, const char* otherwise) {
    return message.empty() ? otherwise : message;
}

}  // namespace

VipsImageRef openImage(const std::string& path, FileMessages& messages, std::string& error) {
    // Sequential: decoded as the pipeline asks, top to bottom, never held
    // whole. Failing on warnings: a truncated or damaged file is no image.
    // libjpeg's warnings of corrupt data reach libvips as text in its error
    // buffer alone, and fail the read only so; the other decoders' warnings
    // are caught as they are raised (VipsMessages.h).
    VipsImageRef in(vips_image_new_from_file(path.c_str(), "access", VIPS_ACCESS_SEQUENTIAL,
                                             "fail_on", VIPS_FAIL_ON_WARNING, nullptr));
    if (!in) {
        error = messageOr(messages.take(), "libvips cannot open it");
        return VipsImageRef();
    }
    if (in->BandFmt != VIPS_FORMAT_UCHAR) {
        error = std::string("the image has ") + formatName(in->BandFmt) +
                " per sample; only 8-bit images are filtered";
        return VipsImageRef();
    }
    if (in->Type == VIPS_INTERPRETATION_CMYK || in->Coding != VIPS_CODING_NONE || in->Bands < 1 ||
        in->Bands > 4) {
        error = "only gray, gray with alpha, RGB and RGBA images are filtered (this one has " +
                std::to_string(in->Bands) + " bands" +
                (in->Type == VIPS_INTERPRETATION_CMYK ? ", CMYK)"
                 : in->Coding != VIPS_CODING_NONE     ? ", coded)"
                                                      : ")");
        return VipsImageRef();
    }
    // The loader gives the first page; the others would be lost.
    const int pages = vips_image_get_n_pages(in.get());
    if (pages > 1) {
        error = "the file holds " + std::to_string(pages) +
                " pages; only files of one image are filtered";
        return VipsImageRef();
    }
    return in;
}

bool startDecoder(VipsImage* image, FileMessages& messages, std::string& error) {
    VipsRegion* region = vips_region_new(image);
    if (region == nullptr) {
        error = messageOr(messages.take(), "libvips failed");
        return false;
    }
    const VipsRect first{0, 0, 1, 1};
    const bool started = vips_region_prepare(region, &first) == 0;
    g_object_unref(region);
    if (!started) {
        error = messageOr(messages.take(), "the file is damaged");
    }
    return started;
}

bool writeImage(VipsImage* image, const std::string& path, const std::string& saveOptions,
                const CodingProgress& progress, FileMessages& messages, std::string& error) {
    // The savers take gray as gray and the rest as sRGB, as the file had it.
    VipsImage* tagged = nullptr;
    if (vips_copy(image, &tagged, "interpretation",
                  image->Bands <= 2 ? VIPS_INTERPRETATION_B_W : VIPS_INTERPRETATION_sRGB,
                  nullptr) != 0) {
        error = messageOr(messages.take(), "libvips failed");
        return false;
    }
    const VipsImageRef out(tagged);
    const FollowedProgress followed(out.get(), progress);
    if (vips_image_write_to_file(out.get(), (path + saveOptions).c_str(), nullptr) != 0) {
        error = messageOr(messages.take(), "libvips failed");
        return false;
    }
    return true;
}

bool decodedAsJpeg(VipsImage* image) {
    const char* loader = nullptr;
    return vips_image_get_typeof(image, VIPS_META_LOADER) != 0 &&
           vips_image_get_string(image, VIPS_META_LOADER, &loader) == 0 &&
           std::strncmp(loader, "jpegload", 8) == 0;
}
