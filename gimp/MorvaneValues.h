// The plug-in's parameters, as the procedure takes them and as GIMP keeps
// them between runs of a session (gimp_set_data / gimp_get_data).
#ifndef GIMP_MORVANEVALUES_H
#define GIMP_MORVANEVALUES_H

#include <cstdint>

// A plain block of fixed size: GIMP stores and returns its bytes as they are.
struct MorvaneValues {
    int32_t light;    // light iterations, 0 to 32
    int32_t dark;     // dark iterations, 0 to 32
    int32_t method;   // 1 or 2
    int32_t preview;  // the dialog's preview toggle: non-zero when on
};

// The procedure's name, also the key of the values GIMP keeps.
constexpr const char* kMorvaneProcedure = "plug-in-morvane";

constexpr int32_t kMorvaneIterationsMax = 32;
constexpr MorvaneValues kMorvaneDefaults{8, 8, 1, 1};

// Whether light, dark and method are values the effect takes.
constexpr bool morvaneValuesValid(const MorvaneValues& values) {
    return values.light >= 0 && values.light <= kMorvaneIterationsMax && values.dark >= 0 &&
           values.dark <= kMorvaneIterationsMax && (values.method == 1 || values.method == 2);
}

#endif
