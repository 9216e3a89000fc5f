/*
 * Turns a pixel's place in the run into a multiplier for the start word, combining factors the
 * constructor prepares once.
 */
#include "imaging/DrawPositions.h"

DrawPositions::DrawPositions(uint32_t start, const PassRegion& full)
    : start_(start),
      full_(full),
      jumpable_(isJumpableWord(start, kUpperMultiplier)),
      m_(randomModulus(kUpperMultiplier)),
      pixel_(randomJumpFactor(kUpperMultiplier, 8)),
      row_(powerMod(pixel_, full.width(), m_)),
      iteration_(powerMod(pixel_, full.pixelCount(), m_)) {}

uint32_t DrawPositions::at(uint32_t i, uint32_t x, uint32_t y) const {
    // With left 1, top 0 and width 10, pixel (3, 2) gives 2 x 10 + 2 = 22, which is 176 draws into
    // its iteration.
    const uint64_t rowOffset = uint64_t(y - full_.top) * full_.width() + (x - full_.left);
    if (!jumpable_) {
        const uint64_t draws = 8 * (uint64_t(i) * full_.pixelCount() + rowOffset);
        return advanceRandomWord(start_, kUpperMultiplier, draws);
    }
    const uint32_t factor =
        mulMod(powerMod(iteration_, i, m_), powerMod(pixel_, rowOffset, m_), m_);
    return mulMod(start_, factor, m_);
}

uint32_t DrawPositions::rowBelow(uint32_t word) const {
    if (!jumpable_) {
        return advanceRandomWord(word, kUpperMultiplier, 8 * uint64_t(full_.width()));
    }
    return mulMod(word, row_, m_);
}
