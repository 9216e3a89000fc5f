#include "command/FilterFile.h"

#include <sys/stat.h>
#include <vips/vips.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "command/AtomicOutput.h"
#include "command/DecoderStart.h"
#include "command/FilterStage.h"
#include "command/ImageFile.h"
#include "command/VipsMessages.h"
#include "library/kelvorin.h"

namespace {

struct FileProgress {
    ProgressBar& bar;
    size_t index;
    const AtomicOutput& output;
    double writtenBack;  // the share of the image at the last start of write-back
};

// Progress, and every 1/64 of the image the write-back of what the saver
// has written.
void reportWrite(void* context, double fraction) {
    FileProgress& p = *static_cast<FileProgress*>(context);
    p.bar.update(p.index, fraction);
    if (fraction >= p.writtenBack + 1.0 / 64) {
        p.output.startWriteBack();
        p.writtenBack = fraction;
    }
}

std::string rectText(const kelvorin_rect& r) {
    return std::to_string(r.x) + "," + std::to_string(r.y) + "," + std::to_string(r.width) + "," +
           std::to_string(r.height);
}

// text with every `from` replaced by `to`: libvips names the temporary
// file, the user knows the output.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at)) {
        text.replace(at, from.size(), to);
        at += to.size();
    }
    return text;
}

}  // namespace

bool filterFile(const Job& job, const Options& options, const FileShare& share,
                std::string& error) {
    struct stat input {};
    if (::stat(job.input.c_str(), &input) != 0) {
        error = std::strerror(errno);
        return false;
    }
    if (!S_ISREG(input.st_mode)) {
        error = "not a file";
        return false;
    }
    if (!outputFormatKnown(job.output)) {
        error = job.output + ": unknown output format (.png, .jpg, .jpeg, .tif, .tiff or .webp)";
        return false;
    }

    StageSettings settings;
    kelvorin_settings_init(&settings.filter);
    settings.filter.light = options.light;
    settings.filter.dark = options.dark;
    settings.filter.method = options.method;
    settings.filter.random = options.random;
    settings.rect = options.hasRect ? &options.rect : nullptr;

    const auto messages = std::make_shared<FileMessages>(job.input);
    // Opens the input and starts its decoder (exclusive: while no other
    // file's starts), the stage's pieces chosen before the decoder starts.
    // Null with error when the file cannot be read or its decoder warned;
    // certain false when libvips' threads lost a piece that may be this
    // file's or another's.
    const auto openInput = [&](bool exclusive, bool& certain) {
        const WorkingFor working(messages.get());
        DecoderStart start(*messages, exclusive);
        VipsImageRef image(openImage(job.input, *messages, error));
        if (image) {
            settings.pieces =
                stagePieces(share.threads, decodedAsJpeg(image.get()), settings.filter);
            if (settings.pieces == StagePieces::strips && share.alone) {
                // libvips sizes its buffers by its thread count, not only
                // its threads by the stage's hint.
                vips_concurrency_set(static_cast<int>(stageThreads(settings.filter)));
            }
            if (!startDecoder(image.get(), *messages, error)) {
                image.reset();
            }
        }
        certain = start.end();
        if (image && messages->damaged()) {
            // Opened and started, with a word of damage.
            error = messages->take();
            image.reset();
        }
        if (image && !certain) {
            image.reset();  // closed here, its decoder's words the file's
        }
        return image;
    };
    bool certain = true;
    VipsImageRef in = openInput(false, certain);
    if (!in && !certain) {
        in = openInput(true, certain);
    }
    if (!in) {
        error = "cannot read: " + error;
        return false;
    }

    // The library judges the rectangle against this image before anything
    // is written.
    const uint32_t width = static_cast<uint32_t>(in->Xsize);
    const uint32_t height = static_cast<uint32_t>(in->Ysize);
    const kelvorin_rect corner{0, 0, 1, 1};
    kelvorin_rect need{};
    const kelvorin_status status =
        kelvorin_region_input(width, height, settings.rect, &corner, &settings.filter, &need);
    if (status == KELVORIN_ERROR_BAD_RECT) {
        error = "the rectangle " + rectText(options.rect) + " does not lie inside the " +
                std::to_string(width) + " x " + std::to_string(height) + " image";
        return false;
    }
    if (status != KELVORIN_OK) {
        error = std::string("cannot filter: ") + kelvorin_status_message(status);
        return false;
    }

    const auto failure = std::make_shared<StageFailure>();
    VipsImageRef filtered = filterStage(in.get(), settings, messages, failure, error);
    if (!filtered) {
        error = "cannot filter: " + error;
        return false;
    }
    AtomicOutput output;
    if (!output.open(job.output, error)) {
        return false;
    }
    messages->alsoNamed(output.temporaryPath());
    FileProgress writing{share.bar, share.index, output, 0.0};
    const bool written = writeImage(filtered.get(), output.temporaryPath(), job.saveOptions,
                                    CodingProgress{reportWrite, &writing}, *messages, error);
    {
        // A decoder may warn as it closes: the pipeline goes before the
        // verdict.
        const WorkingFor working(messages.get());
        filtered.reset();
        in.reset();
    }
    if (messages->damaged()) {
        failure->record(StageFailure::Kind::decoding, messages->take());
    }
    // A failure inside the pipeline is the reason, even when libvips' write
    // reports success (it can miss a failure in its last piece); the saver's
    // words after it only say that the write stopped.
    switch (failure->kind()) {
        case StageFailure::Kind::decoding:
            error = "cannot read: " + (failure->text().empty() ? std::string("the file is damaged")
                                                               : failure->text());
            return false;
        case StageFailure::Kind::filtering:
            error = "cannot filter: " + failure->text();
            return false;
        case StageFailure::Kind::none:
            break;
    }
    if (!written) {
        error = "cannot write " + job.output + ": " +
                replaced(error, output.temporaryPath(), job.output);
        return false;
    }
    return output.commit(error);
}
