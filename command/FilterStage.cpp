#include "command/FilterStage.h"

#include <cstdint>
#include <new>

namespace {

// One stage: what every piece needs. Owned by the stage's image, freed with
// it.
struct Stage {
    VipsImage* in;  // a reference of its own
    kelvorin_layout layout;
    kelvorin_settings filter;
    bool hasRect;
    kelvorin_rect rect;
    std::shared_ptr<FileMessages> messages;
    std::shared_ptr<StageFailure> failure;

    const kelvorin_rect* rectOrNull() const { return hasRect ? &rect : nullptr; }
    uint32_t width() const { return static_cast<uint32_t>(in->Xsize); }
    uint32_t height() const { return static_cast<uint32_t>(in->Ysize); }
};

void freeStage(void* data) {
    Stage* stage = static_cast<Stage*>(data);
    g_object_unref(stage->in);
    delete stage;
}

// One sequence: a thread's view of the input, and the library's scratch
// (either null when there was no memory for it: its pieces then fail).
struct Sequence {
    VipsRegion* input = nullptr;
    kelvorin_scratch* scratch = nullptr;
};

void* startSequence(VipsImage* /*out*/, void* a, void* /*b*/) {
    Sequence* sequence = new (std::nothrow) Sequence;
    if (sequence != nullptr) {
        sequence->input = vips_region_new(static_cast<VipsImage*>(a));
        sequence->scratch = kelvorin_scratch_new();
    }
    return sequence;  // null only where libvips cannot go on either
}

int stopSequence(void* seq, void* /*a*/, void* /*b*/) {
    Sequence* sequence = static_cast<Sequence*>(seq);
    if (sequence->input != nullptr) {
        g_object_unref(sequence->input);
    }
    kelvorin_scratch_free(sequence->scratch);
    delete sequence;
    return 0;
}

kelvorin_rect toKelvorin(const VipsRect& r) {
    return kelvorin_rect{static_cast<uint32_t>(r.left), static_cast<uint32_t>(r.top),
                         static_cast<uint32_t>(r.width), static_cast<uint32_t>(r.height)};
}

VipsRect toVips(const kelvorin_rect& r) {
    return VipsRect{static_cast<int>(r.x), static_cast<int>(r.y), static_cast<int>(r.width),
                    static_cast<int>(r.height)};
}

kelvorin_part partOf(VipsRegion* region, const VipsRect& r, kelvorin_layout layout) {
    kelvorin_part part;
    part.image.pixels = VIPS_REGION_ADDR(region, r.left, r.top);
    part.image.width = static_cast<uint32_t>(r.width);
    part.image.height = static_cast<uint32_t>(r.height);
    part.image.stride = VIPS_REGION_LSKIP(region);
    part.image.layout = layout;
    part.x = static_cast<uint32_t>(r.left);
    part.y = static_cast<uint32_t>(r.top);
    return part;
}

// The piece's pixels; false, with the failure recorded, when the decoder
// or the library failed them.
bool computePiece(const Stage& stage, Sequence& sequence, VipsRegion* out) {
    if (sequence.input == nullptr || sequence.scratch == nullptr) {
        stage.failure->record(StageFailure::Kind::filtering, "no memory for the filter's scratch");
        return false;
    }
    const VipsRect& r = out->valid;
    const kelvorin_rect window = toKelvorin(r);
    kelvorin_rect need{};
    kelvorin_status status = kelvorin_region_input(
        stage.width(), stage.height(), stage.rectOrNull(), &window, &stage.filter, &need);
    if (status == KELVORIN_OK) {
        // The piece's own pixels too: its alpha, and what lies outside the
        // rectangle, come from the input.
        VipsRect wanted = toVips(need);
        vips_rect_unionrect(&wanted, &r, &wanted);
        {
            const WorkingFor working(stage.messages.get());
            const bool read = vips_region_prepare(sequence.input, &wanted) == 0;
            // A warning of the decoder's, on any thread, is damage: the file
            // fails as if the decoder had. A failure's text is the last
            // libvips kept, on this thread just now.
            if (!read || stage.messages->damaged()) {
                stage.failure->record(StageFailure::Kind::decoding, stage.messages->take());
                return false;
            }
        }
        const kelvorin_part input = partOf(sequence.input, wanted, stage.layout);
        const kelvorin_part output = partOf(out, r, stage.layout);
        status = kelvorin_filter_region(stage.width(), stage.height(), stage.rectOrNull(),
                                        &stage.filter, &input, &output, sequence.scratch);
    }
    if (status != KELVORIN_OK) {
        stage.failure->record(StageFailure::Kind::filtering, kelvorin_status_message(status));
        return false;
    }
    return true;
}

// Never fails the piece to libvips: libvips 8.14's thread pool may abort
// the process when a piece fails while other threads work (its main thread
// stops the pool without the lock under which a worker checks for the stop
// and then asserts it was not made). After a failure, this piece and every
// later one are black, none read, and the pipeline runs to its end, where
// the file's caller finds the failure.
int generatePiece(VipsRegion* out, void* seq, void* /*a*/, void* b, gboolean* /*stop*/) {
    const Stage& stage = *static_cast<const Stage*>(b);
    // Called by libvips from C: nothing may throw out.
    bool computed = false;
    try {
        computed = stage.failure->kind() == StageFailure::Kind::none &&
                   computePiece(stage, *static_cast<Sequence*>(seq), out);
    } catch (const std::bad_alloc&) {
        stage.failure->record(StageFailure::Kind::filtering, "no memory for the filter's scratch");
    } catch (...) {
        stage.failure->record(StageFailure::Kind::filtering, "internal error");
    }
    if (!computed) {
        vips_region_black(out);
    }
    return 0;
}

}  // namespace

VipsImageRef filterStage(VipsImage* in, const StageSettings& settings,
                         const std::shared_ptr<FileMessages>& messages,
                         const std::shared_ptr<StageFailure>& failure, std::string& error) {
    static const kelvorin_layout layouts[] = {KELVORIN_GRAY, KELVORIN_GRAY_ALPHA, KELVORIN_RGB,
                                              KELVORIN_RGBA};
    VipsImageRef stageImage(vips_image_new());
    // Tiles are asked for as small tiles, strips (and the cache's tall
    // strips) as strips in the order the saver writes them (StagePieces.h).
    if (vips_image_pipelinev(stageImage.get(),
                             settings.pieces == StagePieces::tiles ? VIPS_DEMAND_STYLE_SMALLTILE
                                                                   : VIPS_DEMAND_STYLE_FATSTRIP,
                             in, nullptr) != 0) {
        error = messages->take();
        return VipsImageRef();
    }
    Stage* stage = new Stage{in,
                             layouts[in->Bands - 1],
                             settings.filter,
                             settings.rect != nullptr,
                             settings.rect != nullptr ? *settings.rect : kelvorin_rect{},
                             messages,
                             failure};
    g_object_ref(in);
    g_object_set_data_full(G_OBJECT(stageImage.get()), "morvane-stage", stage, freeStage);
    if (vips_image_generate(stageImage.get(), startSequence, generatePiece, stopSequence, in,
                            stage) != 0) {
        error = messages->take();
        return VipsImageRef();
    }
    if (settings.pieces == StagePieces::strips) {
        // The saver's threads for this image alone (libvips reads the hint
        // when it starts them).
        vips_image_set_int(stageImage.get(), VIPS_META_CONCURRENCY,
                           static_cast<int>(stageThreads(settings.filter)));
    }
    if (settings.pieces != StagePieces::tallStrips) {
        return stageImage;
    }
    // One thread: the strips libvips asks for are 16 rows, whose margins
    // would be most of the work; the cache computes tall strips of the
    // stage, one at a time, and holds the last two.
    VipsImage* cached = nullptr;
    if (vips_tilecache(stageImage.get(), &cached, "tile_width", in->Xsize, "tile_height",
                       tallStripHeight(settings.filter), "max_tiles", 2, "access",
                       VIPS_ACCESS_SEQUENTIAL, "threaded", TRUE, nullptr) != 0) {
        error = messages->take();
        return VipsImageRef();
    }
    return VipsImageRef(cached);
}
