// kelvorin_settings_init.
#include "imaging/RandomGenerator.h"
#include "library/kelvorin.h"

// The header spells the two words out as literals; a mismatch with the generator's constants stops
// the build.
static_assert(KELVORIN_RANDOM_UPPER_INITIAL == kUpperInitialState &&
                  KELVORIN_RANDOM_LOWER_INITIAL == kLowerInitialState,
              "the initial state is the module's");

extern "C" void kelvorin_settings_init(kelvorin_settings* settings) {
    if (settings == nullptr) {
        return;
    }
    *settings = kelvorin_settings{};
    // The assignment above has already nulled progress, cancel and user, so a caller sets only the
    // callbacks it wants.
    settings->light = 8;
    settings->dark = 8;
    settings->method = 1;
    settings->workers = 0;
    settings->random =
        kelvorin_random_state{KELVORIN_RANDOM_UPPER_INITIAL, KELVORIN_RANDOM_LOWER_INITIAL};
}
