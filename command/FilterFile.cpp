/*
 * Takes one job through checking, reading, filtering and writing, and stops at the first failure
 * with the reason in error. The input type and output format are checked before the costly
 * decoding. Each stage reports a fraction of its own work, which FileProgress maps onto that
 * stage's part of the file's progress.
 */
#include "command/FilterFile.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "command/AtomicOutput.h"
#include "command/ImageFile.h"
#include "library/kelvorin.h"

namespace {

// Shares of a file's progress: reading, filtering, writing.
constexpr double kReadShare = 0.4;
// Writing gets what remains, 1 - 0.4 - 0.2 = 0.4.
constexpr double kFilterShare = 0.2;

// Where a stage starts (from) and how much of the file it covers (share). Filtering half done
// gives 0.4 + 0.2 x 0.5 = 0.5.
struct FileProgress {
    ProgressBar& bar;
    size_t index;
    double from;
    double share;
};

void reportCoding(void* context, double fraction) {
    const FileProgress& p = *static_cast<const FileProgress*>(context);
    p.bar.update(p.index, p.from + p.share * fraction);
}

// user points to a FileProgress, as context does in reportCoding. A total of 0 counts as no
// progress, avoiding a division by zero.
void reportFilter(void* user, uint64_t done, uint64_t total) {
    reportCoding(user, total != 0 ? double(done) / double(total) : 0.0);
}

std::string rectText(const kelvorin_rect& r) {
    return std::to_string(r.x) + "," + std::to_string(r.y) + "," + std::to_string(r.width) + "," +
           std::to_string(r.height);
}

}  // namespace

bool filterFile(const Job& job, const Options& options, unsigned workers, ProgressBar& bar,
                size_t index, std::string& error) {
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

    ImageInMemory image;
    FileProgress reading{bar, index, 0.0, kReadShare};
    if (!readImage(job.input, image, CodingProgress{reportCoding, &reading}, error)) {
        error = "cannot read: " + error;
        return false;
    }

    const uint32_t width = static_cast<uint32_t>(image.pixels->Xsize);
    const uint32_t height = static_cast<uint32_t>(image.pixels->Ysize);
    // Describes the memory of image without copying it. The filter works in place, so the later
    // writeImage of the same image saves the filtered pixels.
    const kelvorin_image pixels{image.data(), width, height, image.stride(), KELVORIN_RGBA};
    FileProgress filtering{bar, index, kReadShare, kFilterShare};
    kelvorin_settings settings;
    kelvorin_settings_init(&settings);
    settings.light = options.light;
    settings.dark = options.dark;
    settings.method = options.method;
    settings.workers = workers;
    settings.random = options.random;
    settings.progress = reportFilter;
    settings.user = &filtering;
    const kelvorin_status status =
        kelvorin_filter(&pixels, options.hasRect ? &options.rect : nullptr, &settings);
    if (status == KELVORIN_ERROR_BAD_RECT) {
        error = "the rectangle " + rectText(options.rect) + " does not lie inside the " +
                std::to_string(width) + " x " + std::to_string(height) + " image";
        return false;
    }
    if (status != KELVORIN_OK) {
        error = std::string("cannot filter: ") + kelvorin_status_message(status);
        return false;
    }

    // Opened only after filtering succeeded; from here on, its destructor removes the temporary
    // file on each failing return.
    AtomicOutput output;
    if (!output.open(job.output, error)) {
        return false;
    }
    FileProgress writing{bar, index, kReadShare + kFilterShare, 1.0 - kReadShare - kFilterShare};
    if (!writeImage(image, output.temporaryPath(), job.saveOptions,
                    CodingProgress{reportCoding, &writing}, error)) {
        error = "cannot write " + job.output + ": " + error;
        return false;
    }
    // Last, because the existing output is untouched until this rename.
    return output.commit(error);
}
