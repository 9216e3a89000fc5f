#include "imaging/LightDarkPasses.h"

#include "imaging/CpuFeatures.h"
#include "imaging/PassKernels.h"
#include "imaging/RandomSource.h"

namespace {

PassPath bestPath() {
#if KELVORIN_X86
    return cpuHasAvx2() ? PassPath::avx2 : PassPath::sse2;
#else
    return PassPath::scalar;
#endif
}

bool pathChosen = false;
PassPath chosenPath = PassPath::scalar;

PassPath activePath() {
    if (!pathChosen) {
        chosenPath = bestPath();
        pathChosen = true;
    }
    return chosenPath;
}

void everyNeighbour(PassPath path, const PassJob& job) {
    switch (path) {
#if KELVORIN_X86
        case PassPath::avx2:
            everyNeighbourAvx2(job);
            return;
        case PassPath::sse2:
            everyNeighbourSse2(job);
            return;
#endif
        default:
            everyNeighbourScalar(job);
            return;
    }
}

uint32_t byChance(PassPath path, const PassJob& job, uint32_t upperWord) {
    switch (path) {
#if KELVORIN_X86
        case PassPath::avx2:
            return byChanceAvx2(job, upperWord);
        case PassPath::sse2:
            return byChanceSse2(job, upperWord);
#endif
        default:
            return byChanceScalar(job, upperWord);
    }
}

// The lower word decides nothing; it is stepped as often as the upper one.
uint32_t advanceLowerWord(uint32_t lowerWord, uint64_t steps, bool jumpable) {
    if (jumpable) {
        const uint32_t m = randomModulus(kLowerMultiplier);
        return mulMod(lowerWord, randomJumpFactor(kLowerMultiplier, steps), m);
    }
    for (uint64_t i = 0; i < steps; ++i) {
        lowerWord = stepRandomWord(lowerWord, kLowerMultiplier);
    }
    return lowerWord;
}

}  // namespace

bool passPathAvailable(PassPath path) {
    switch (path) {
        case PassPath::scalar:
            return true;
#if KELVORIN_X86
        case PassPath::sse2:
            return true;
        case PassPath::avx2:
            return cpuHasAvx2();
#endif
        default:
            return false;
    }
}

PassPath currentPassPath() {
    return activePath();
}

bool selectPassPath(PassPath path) {
    if (!passPathAvailable(path)) {
        return false;
    }
    chosenPath = path;
    pathChosen = true;
    return true;
}

PixelBuffer& runLightDarkIterations(PixelBuffer& first, PixelBuffer& second,
                                    const PassRegion& region, int32_t light, int32_t dark,
                                    int32_t method, const PassProgress* progress) {
    const int32_t lightCount = light > 0 ? light : 0;
    const int32_t darkCount = dark > 0 ? dark : 0;
    const int32_t total = lightCount + darkCount;
    const bool byChanceMethod = method != 1;

    RandomState random = randomState();
    // The vector versions start their lanes at states far ahead, which is
    // exact only for a jumpable state; any other state is stepped plainly.
    const bool jumpable = isJumpableWord(random.upper, kUpperMultiplier) &&
                          isJumpableWord(random.lower, kLowerMultiplier);
    PassPath path = activePath();
    if (byChanceMethod && !jumpable) {
        path = PassPath::scalar;
    }

    PixelBuffer* source = &first;
    PixelBuffer* destination = &second;
    for (int32_t i = 0; i < total; ++i) {
        if (progress != nullptr && progress->report != nullptr) {
            progress->report(progress->context, i, total);
        }
        if (!region.empty()) {
            const PassJob job{source->pixels, destination->pixels, source->width, region,
                              i < lightCount};
            if (byChanceMethod) {
                random.upper = byChance(path, job, random.upper);
            } else {
                everyNeighbour(path, job);
            }
        }
        PixelBuffer* written = destination;
        destination = source;
        source = written;
    }
    if (byChanceMethod && total > 0) {
        random.lower =
            advanceLowerWord(random.lower, 8 * region.pixelCount() * uint64_t(total), jumpable);
        setRandomState(random);
    }
    return *source;
}
