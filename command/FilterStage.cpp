#include "command/FilterStage.h"

#include <algorithm>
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

// One sequence: a thread's view of the input, and the library's scratch.
struct Sequence {
    VipsRegion* input = nullptr;
    kelvorin_scratch* scratch = nullptr;
};

void* startSequence(VipsImage* /*out*/, void* a, void* b) {
    Sequence* sequence = new (std::nothrow) Sequence;
    if (sequence != nullptr) {
        sequence->input = vips_region_new(static_cast<VipsImage*>(a));
        sequence->scratch = kelvorin_scratch_new();
    }
    if (sequence == nullptr || sequence->input == nullptr || sequence->scratch == nullptr) {
        static_cast<Stage*>(b)->failure->record(StageFailure::Kind::filtering,
                                                "no memory for the filter's scratch");
        if (sequence != nullptr) {
            if (sequence->input != nullptr) {
                g_object_unref(sequence->input);
            }
            kelvorin_scratch_free(sequence->scratch);
            delete sequence;
        }
        return nullptr;
    }
    return sequence;
}

int stopSequence(void* seq, void* /*a*/, void* /*b*/) {
    Sequence* sequence = static_cast<Sequence*>(seq);
    g_object_unref(sequence->input);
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

bool computePiece(const Stage& stage, Sequence& sequence, VipsRegion* out) {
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
            const WorkingFor working(&stage.messages->input());
            if (vips_region_prepare(sequence.input, &wanted) != 0) {
                // The decoder failed on this thread just now: its text is
                // the last libvips kept.
                stage.failure->record(StageFailure::Kind::reading, stage.messages->take());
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

int generatePiece(VipsRegion* out, void* seq, void* /*a*/, void* b, gboolean* /*stop*/) {
    const Stage& stage = *static_cast<const Stage*>(b);
    // Called by libvips from C: nothing may throw out.
    try {
        return computePiece(stage, *static_cast<Sequence*>(seq), out) ? 0 : -1;
    } catch (const std::bad_alloc&) {
        stage.failure->record(StageFailure::Kind::filtering, "no memory for the filter's scratch");
    } catch (...) {
        stage.failure->record(StageFailure::Kind::filtering, "internal error");
    }
    return -1;
}

// The rows of a strip that one thread computes at once: tall, so that the
// rows above and below it that the iterations reach (light + dark + 1 each
// side) are a small share of the work, and no taller, so that the rows of
// its iterations stay in cache (measured on 6000-pixel rows: 128 rows for a
// reach of 17, some 400 for 65). A multiple of libvips' strips of 16.
int stripHeight(const kelvorin_settings& filter) {
    const int reach = filter.light + filter.dark + 1;
    return std::max(128, (6 * reach + 15) / 16 * 16);
}

}  // namespace

unsigned stageThreads(int light, int dark, int method) {
    // Measured on a 24 MP JPEG with AVX2 (15 processors): at Light 8 Dark 8
    // method 1 keeps pace with the decoder on 4 threads and method 2, some
    // four times the work, on 8; the work follows light + dark. Two threads
    // beside the filter's are the decoder's and the encoder's.
    const int cost = (light + dark) * (method == 2 ? 3 : 1);
    return 2 + static_cast<unsigned>((cost + 7) / 8);
}

StagePieces stagePieces(unsigned threads, bool jpeg, int light, int dark, int method) {
    if (threads <= 1) {
        return StagePieces::tallStrips;
    }
    return jpeg && threads >= stageThreads(light, dark, method) ? StagePieces::strips
                                                                : StagePieces::tiles;
}

void StageFailure::record(Kind kind, const std::string& text) {
    const std::lock_guard<std::mutex> guard(lock_);
    // After a failure libvips stops every thread, most without a word: the
    // first failure with a text is the reason.
    if (kind_ == Kind::none || (kind == kind_ && text_.empty())) {
        kind_ = kind;
        text_ = text;
    }
}

StageFailure::Kind StageFailure::kind() const {
    const std::lock_guard<std::mutex> guard(lock_);
    return kind_;
}

std::string StageFailure::text() const {
    const std::lock_guard<std::mutex> guard(lock_);
    return text_;
}

VipsImageRef filterStage(VipsImage* in, const StageSettings& settings,
                         const std::shared_ptr<FileMessages>& messages,
                         const std::shared_ptr<StageFailure>& failure, std::string& error) {
    static const kelvorin_layout layouts[] = {KELVORIN_GRAY, KELVORIN_GRAY_ALPHA, KELVORIN_RGB,
                                              KELVORIN_RGBA};
    VipsImageRef stageImage(vips_image_new());
    // Tiles of 128 x 128, which libvips' threads take in turn: their
    // margins cost least (Light 8 Dark 8, 24 MP: 1.6 times the tile's
    // pixels, where a strip of 16 rows reads three times its rows), so they
    // are the fastest where the filter's work is the pace (an uncompressed
    // TIFF) or the decoder is slow enough for any pieces (PNG). A JPEG's
    // sequential decoder is the pace, and libvips' threads take turns at it
    // for each tile: strips of 16 rows, taken in the order the saver writes
    // them on no more threads than keep pace with the decoder
    // (stageThreads), run at the decoder's own pace (method 1: 1.0 times
    // `vips copy` against 1.35 with tiles) in the same memory. A cache asking
    // the stage for taller strips would compute each on one thread while the
    // others wait for it. One thread: strips of 16 rows from the cache below,
    // which asks the stage for tall strips (the widest reach costs half what
    // tiles do).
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
        vips_image_set_int(
            stageImage.get(), VIPS_META_CONCURRENCY,
            static_cast<int>(
                stageThreads(settings.filter.light, settings.filter.dark, settings.filter.method)));
    }
    if (settings.pieces != StagePieces::tallStrips) {
        return stageImage;
    }
    // One thread: the strips libvips asks for are 16 rows, whose margins
    // would be most of the work; the cache computes tall strips of the
    // stage, one at a time, and holds the last two.
    VipsImage* cached = nullptr;
    if (vips_tilecache(stageImage.get(), &cached, "tile_width", in->Xsize, "tile_height",
                       stripHeight(settings.filter), "max_tiles", 2, "access",
                       VIPS_ACCESS_SEQUENTIAL, "threaded", TRUE, nullptr) != 0) {
        error = messages->take();
        return VipsImageRef();
    }
    return VipsImageRef(cached);
}
