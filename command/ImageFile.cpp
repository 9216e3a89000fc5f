/*
 * Holds a file as four 8-bit bands in memory and saves it again with the bands it came with.
 * readImage checks the header, has fourBands describe the conversion and then evaluates it into
 * memory in one go. It keeps the file's band count, by which fileBands later drops what was added.
 * libvips references are held by a VipsImageRef or released by hand on success and failure alike.
 */
#include "command/ImageFile.h"

#include <string>

namespace {

// libvips' message for the last failure, without its trailing newline. The
// buffer is the process's: with several files at once a message may carry
// another file's words too.
std::string vipsMessage() {
    // The call also clears the buffer, so this text does not turn up again in the next failure's
    // message.
    char* text = vips_error_buffer_copy();
    std::string message = text != nullptr ? text : "";
    g_free(text);
    while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) {
        message.pop_back();
    }
    // Inner line breaks become semicolons to keep the message on one line: "a\nb\n" ends as "a;b".
    for (char& c : message) {
        if (c == '\n') {
            c = ';';
        }
    }
    return message.empty() ? "libvips failed" : message;
}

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

// The four bands the library filters, as a pipeline over the file.
VipsImageRef fourBands(VipsImage* in, std::string& error) {
    VipsImage* out = nullptr;
    int failed = 0;
    if (in->Bands == 4) {
        // The extra reference gives the caller one of its own to release, as the other branches
        // do.
        g_object_ref(in);
        out = in;
    } else if (in->Bands == 3) {
        // RGB gets a constant fourth band of 255.
        failed = vips_bandjoin_const1(in, &out, 255.0, nullptr);
    } else {
        VipsImage* gray = nullptr;
        VipsImage* alpha = nullptr;
        // One or two bands, as readImage has refused counts outside 1 to 4. The gray band is used
        // three times, followed by the alpha or a band of 255.
        failed = vips_extract_band(in, &gray, 0, nullptr);
        if (failed == 0) {
            failed = in->Bands == 2 ? vips_extract_band(in, &alpha, 1, nullptr)
                                    : vips_black(&alpha, in->Xsize, in->Ysize, nullptr);
        }
        VipsImage* opaque = nullptr;
        if (failed == 0 && in->Bands == 1) {
            // A fourth band of 255, as for RGB.
            failed = vips_linear1(alpha, &opaque, 1.0, 255.0, "uchar", TRUE, nullptr);
            g_object_unref(alpha);
            // The reference to the black image is already dropped. If vips_linear1 failed, opaque
            // is null and the cleanup below skips it.
            alpha = opaque;
        }
        if (failed == 0) {
            VipsImage* bands[4] = {gray, gray, gray, alpha};
            failed = vips_bandjoin(bands, &out, 4, nullptr);
        }
        // The joined image holds its own references to its inputs, so the local ones are dropped
        // whether or not the join succeeded.
        if (gray != nullptr) {
            g_object_unref(gray);
        }
        if (alpha != nullptr) {
            g_object_unref(alpha);
        }
    }
    if (failed != 0) {
        error = vipsMessage();
        return VipsImageRef();
    }
    return VipsImageRef(out);
}

// The file's bands again, from the four in memory.
VipsImageRef fileBands(const ImageInMemory& image, std::string& error) {
    VipsImage* memory = image.pixels.get();
    VipsImage* bands = nullptr;
    int failed = 0;
    switch (image.bands) {
        case 1:
            // The gray value was repeated in bands 0 to 2; band 0 alone is saved.
            failed = vips_extract_band(memory, &bands, 0, nullptr);
            break;
        case 2: {
            VipsImage* gray = nullptr;
            VipsImage* alpha = nullptr;
            failed = vips_extract_band(memory, &gray, 0, nullptr);
            if (failed == 0) {
                // Alpha sits in band 3 of the image in memory, behind the three gray bands.
                failed = vips_extract_band(memory, &alpha, 3, nullptr);
            }
            if (failed == 0) {
                VipsImage* both[2] = {gray, alpha};
                failed = vips_bandjoin(both, &bands, 2, nullptr);
            }
            if (gray != nullptr) {
                g_object_unref(gray);
            }
            if (alpha != nullptr) {
                g_object_unref(alpha);
            }
            break;
        }
        case 3:
            // Takes bands 0 to 2 and so leaves out the 255 that fourBands added.
            failed = vips_extract_band(memory, &bands, 0, "n", 3, nullptr);
            break;
        default:
            g_object_ref(memory);
            bands = memory;
            break;
    }
    VipsImage* out = nullptr;
    if (failed == 0) {
        const VipsInterpretation interpretation =
            image.bands <= 2 ? VIPS_INTERPRETATION_B_W : VIPS_INTERPRETATION_sRGB;
        // Sets the interpretation on a copy, since the image in memory may be the very one in
        // bands. One or two bands are marked as gray, three or four as sRGB.
        failed = vips_copy(bands, &out, "interpretation", interpretation, nullptr);
    }
    if (bands != nullptr) {
        g_object_unref(bands);
    }
    if (failed != 0) {
        error = vipsMessage();
        return VipsImageRef();
    }
    return VipsImageRef(out);
}

}  // namespace

uint8_t* ImageInMemory::data() const {
    // The address of the first pixel, valid only while pixels holds the image. It needs an image
    // in memory, which readImage provides.
    return static_cast<uint8_t*>(VIPS_IMAGE_ADDR(pixels.get(), 0, 0));
}

size_t ImageInMemory::stride() const {
    // Bytes from one row to the next: 6000 pixels of four 8-bit bands make 24000.
    return VIPS_IMAGE_SIZEOF_LINE(pixels.get());
}

bool readImage(const std::string& path, ImageInMemory& image, const CodingProgress& progress,
               std::string& error) {
    // Sequential: decoded as it is copied into memory, never held twice.
    // Failing on errors: a truncated or damaged file is no image.
    VipsImageRef in(vips_image_new_from_file(path.c_str(), "access", VIPS_ACCESS_SEQUENTIAL,
                                             "fail_on", VIPS_FAIL_ON_ERROR, nullptr));
    if (!in) {
        error = vipsMessage();
        return false;
    }
    // Opening has read only the header, so an unsuitable image is refused before its pixels are
    // decoded.
    if (in->BandFmt != VIPS_FORMAT_UCHAR) {
        error = std::string("the image has ") + formatName(in->BandFmt) +
                " per sample; only 8-bit images are filtered";
        return false;
    }
    if (in->Type == VIPS_INTERPRETATION_CMYK || in->Bands < 1 || in->Bands > 4) {
        error = "only gray, gray with alpha, RGB and RGBA images are filtered (this one has " +
                std::to_string(in->Bands) + " bands" +
                (in->Type == VIPS_INTERPRETATION_CMYK ? ", CMYK)" : ")");
        return false;
    }
    VipsImageRef four = fourBands(in.get(), error);
    if (!four) {
        return false;
    }
    VipsImageRef memory(vips_image_new_memory());
    {
        // Progress is followed on the destination, whose writing drives the whole pipeline. The
        // inner scope ends the reporting before memory is moved away.
        const FollowedProgress followed(memory.get(), progress);
        if (vips_image_write(four.get(), memory.get()) != 0) {
            error = vipsMessage();
            return false;
        }
    }
    // Assigned only after everything succeeded, so a failed read leaves image as it was.
    image.pixels = std::move(memory);
    // The file's own count, not the four in memory; fileBands chooses by it.
    image.bands = in->Bands;
    return true;
}

bool writeImage(const ImageInMemory& image, const std::string& path, const std::string& saveOptions,
                const CodingProgress& progress, std::string& error) {
    VipsImageRef out = fileBands(image, error);
    if (!out) {
        return false;
    }
    // Declared after out, so it is destroyed first and disconnects while the image still exists.
    const FollowedProgress followed(out.get(), progress);
    // libvips chooses the format from the extension and reads options in brackets after the name,
    // as in "a.jpg[Q=90]", so saveOptions is simply appended.
    if (vips_image_write_to_file(out.get(), (path + saveOptions).c_str(), nullptr) != 0) {
        error = vipsMessage();
        return false;
    }
    return true;
}
