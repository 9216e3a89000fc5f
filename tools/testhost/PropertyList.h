// The test host's reading of a filter module's plug-in property list (the
// "PIPL" resource 16000), done before the module is loaded for real, and the
// decision whether a host would offer the filter for a document.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The image mode flag for RGB colour in the property list's `mode` value.
constexpr uint32_t kRgbColorModeFlag = 0x00000010;

// The processor a host runs on. A host calls only the entry point named for
// its own: `wx86` on x86, `8664` on x64.
enum class HostMachine { x86, x64 };
constexpr HostMachine kThisHostMachine = sizeof(void*) == 8 ? HostMachine::x64 : HostMachine::x86;

struct FilterProperties {
    std::string name, category, entryPoint;  // `name`, `catg`, `wx86`
    std::string entryPointX64;               // `8664`
    uint32_t modeFlags = 0;                  // `mode`
    std::string enableCondition;             // `enbl`, as written
    bool rgbEnabled = false;                 // `enbl` holds for an 8-bit RGB document
    int32_t maxRows = 0, maxCols = 0;        // `ms32`
    // `fici`: per filter case 1, 2, ...: input handling, output handling,
    // flags, reserved.
    std::vector<std::array<uint8_t, 4>> filterCases;
    uint32_t version = 0;   // `vers`: major in the high 16 bits, minor in the low
    bool isFilter = false;  // `kind` is 8BFM
};

// Decodes a property list resource. Properties of other vendors than 8BIM and
// unknown keys are skipped. False, with the reason in `error`, when the data
// is malformed: cut short, a property running past the end, a string without
// its terminator or longer than its property.
bool parseFilterProperties(const uint8_t* data, std::size_t size, FilterProperties& out,
                           std::string& error);

// Opens the module as a data file (so none of its code runs), finds the
// resource "PIPL" 16000 in language 0x0809 and decodes it. Windows only.
bool readFilterProperties(const char* modulePath, FilterProperties& out, std::string& error);

// The entry point named for `machine`; empty when there is none.
const std::string& entryPointFor(const FilterProperties& p, HostMachine machine);

// Whether a host on `machine` offers the filter for an 8-bit RGB document in
// `filterCase`: the module is a filter, declares RGB colour, its enable
// condition holds in RGB mode, it has a filter case record for the case and
// names its entry point for that machine. Otherwise false with the reason in
// `why`.
bool filterOfferedFor(const FilterProperties& p, int16_t filterCase, std::string& why,
                      HostMachine machine = HostMachine::x86);
