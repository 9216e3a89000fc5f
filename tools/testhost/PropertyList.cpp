/*
 * Decodes a binary property list and decides from the result whether a host would offer the
 * filter. parseFilterProperties walks the records in order, checks each one's bounds before it
 * touches the value, and stores the known keys in a FilterProperties. filterOfferedFor then needs
 * only that structure, so the decision works without the module file.
 */
#include "tools/testhost/PropertyList.h"

#include <cctype>
#include <cstring>

namespace {

// The first character goes to the highest byte: "8BIM" is 0x3842494D. As a constexpr it can label
// the cases of a switch.
constexpr uint32_t fourCharCode(const char (&code)[5]) {
    return uint32_t(uint8_t(code[0])) << 24 | uint32_t(uint8_t(code[1])) << 16 |
           uint32_t(uint8_t(code[2])) << 8 | uint32_t(uint8_t(code[3]));
}

// Puts the value together byte by byte, low byte first, so the data need no alignment and the
// host's byte order does not matter.
uint32_t read32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Takes the high byte first, the order fourCharCode packs in, and shows unprintable bytes as
// question marks so that error messages stay readable.
std::string codeText(uint32_t code) {
    std::string text;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const char c = char((code >> shift) & 0xFF);
        text += std::isprint(static_cast<unsigned char>(c)) ? c : '?';
    }
    return text;
}

// A string led by its length byte; the count must lie inside the data.
bool countedString(const uint8_t* data, uint32_t length, std::string& out) {
    // The test for an empty value comes first, as length - 1 would wrap at 0. A value of 8 bytes
    // may hold a count of up to 7.
    if (length < 1 || data[0] > length - 1) {
        return false;
    }
    out.assign(reinterpret_cast<const char*>(data + 1), data[0]);
    return true;
}

// A string ended by a zero byte inside the data.
bool terminatedString(const uint8_t* data, uint32_t length, std::string& out) {
    const void* end = std::memchr(data, 0, length);
    if (end == nullptr) {
        return false;
    }
    out.assign(reinterpret_cast<const char*>(data), static_cast<const uint8_t*>(end) - data);
    return true;
}

// The enable condition in the one form the host needs here,
// "in (PSHOP_ImageMode, Mode, ...)": whether RGBMode is among the modes.
bool enabledInRgbMode(const std::string& condition) {
    std::string words;  // the condition without blanks
    for (char c : condition) {
        if (!std::isspace(static_cast<unsigned char>(c))) {
            words += c;
        }
    }
    const std::string head = "in(PSHOP_ImageMode,";
    // back() is reached only when the text starts with head, so it is not called on an empty
    // string.
    if (words.compare(0, head.size(), head) != 0 || words.back() != ')') {
        return false;
    }
    // Commas at both ends let each mode be matched as a whole word: "RGBMode,CMYKMode" becomes
    // ",RGBMode,CMYKMode,", while a longer name that merely contains RGBMode is not found.
    const std::string list = "," + words.substr(head.size(), words.size() - head.size() - 1) + ",";
    return list.find(",RGBMode,") != std::string::npos;
}

}  // namespace

bool parseFilterProperties(const uint8_t* data, std::size_t size, FilterProperties& out,
                           std::string& error) {
    // Starts from the defaults, so nothing of an earlier parse remains; after a failure it holds
    // what was read before the bad property.
    out = FilterProperties();
    if (size < 10) {
        error = "property list: shorter than its 10-byte header";
        return false;
    }
    const uint32_t count = read32(data + 6);
    std::size_t at = 10;
    for (uint32_t index = 0; index < count; ++index) {
        // at never passes size, because each record is checked before at moves on, so the
        // subtraction cannot wrap. A record's fixed part is 16 bytes.
        if (size - at < 16) {
            error = "property list: property " + std::to_string(index) + " cut short";
            return false;
        }
        const uint32_t vendor = read32(data + at);
        const uint32_t key = read32(data + at + 4);
        const uint32_t length = read32(data + at + 12);
        const uint8_t* value = data + at + 16;
        const std::string name = codeText(key);
        // Data are padded to a multiple of 4 bytes.
        if (length > size - at - 16 || ((length + 3) & ~3u) > size - at - 16) {
            error = "property list: property " + name + " runs past the end";
            return false;
        }
        // A value of 5 bytes takes up 8, so at moves by 24. The check above tests the bare length
        // too, because adding 3 wraps near the top of 32 bits: 0xFFFFFFFE would round to 0 and
        // seem to fit.
        at += 16 + ((length + 3) & ~3u);
        if (vendor != fourCharCode("8BIM")) {
            continue;
        }
        bool ok = true;
        // Clears ok when the value is too short and returns the result, so a case reads its bytes
        // only after this check and the test after the switch reports the failure.
        auto needs = [&](uint32_t bytes) { return ok = ok && length >= bytes; };
        switch (key) {
            case fourCharCode("kind"):
                if (needs(4))
                    out.isFilter = read32(value) == fourCharCode("8BFM");
                break;
            case fourCharCode("name"):
                ok = countedString(value, length, out.name);
                break;
            case fourCharCode("catg"):
                ok = countedString(value, length, out.category);
                break;
            case fourCharCode("vers"):
                if (needs(4))
                    out.version = read32(value);
                break;
            case fourCharCode("wx86"):
                ok = terminatedString(value, length, out.entryPoint);
                break;
            case fourCharCode("8664"):
                ok = terminatedString(value, length, out.entryPointX64);
                break;
            case fourCharCode("mode"):
                if (needs(4))
                    out.modeFlags = read32(value);
                break;
            case fourCharCode("enbl"):
                ok = terminatedString(value, length, out.enableCondition);
                out.rgbEnabled = ok && enabledInRgbMode(out.enableCondition);
                break;
            case fourCharCode("ms32"):
                if (needs(8)) {
                    out.maxRows = int32_t(read32(value));
                    out.maxCols = int32_t(read32(value + 4));
                }
                break;
            case fourCharCode("fici"):
                out.filterCases.clear();
                // Takes whole groups of 4 bytes only: a value of 10 bytes gives two cases and its
                // last 2 bytes are ignored.
                for (uint32_t i = 0; i + 4 <= length; i += 4) {
                    out.filterCases.push_back({value[i], value[i + 1], value[i + 2], value[i + 3]});
                }
                break;
            default:
                break;
        }
        if (!ok) {
            error = "property list: property " + name + " is malformed";
            return false;
        }
    }
    return true;
}

const std::string& entryPointFor(const FilterProperties& p, HostMachine machine) {
    return machine == HostMachine::x64 ? p.entryPointX64 : p.entryPoint;
}

bool filterOfferedFor(const FilterProperties& p, int16_t filterCase, std::string& why,
                      HostMachine machine) {
    // The tests run in order and the first to fail gives the reason; why is left untouched when
    // the filter is offered.
    if (!p.isFilter) {
        why = "the module is not a filter (kind is not 8BFM)";
    } else if ((p.modeFlags & kRgbColorModeFlag) == 0) {
        why = "the image modes do not include RGB colour";
    } else if (!p.rgbEnabled) {
        why = "the enable condition does not hold in RGB mode: \"" + p.enableCondition + "\"";
    } else if (filterCase < 1 || std::size_t(filterCase) > p.filterCases.size()) {
        // Cases count from 1: with 7 records, cases 1 to 7 pass. Testing for less than 1 first
        // keeps a negative case from turning into a huge unsigned number.
        why = "no filter case record for case " + std::to_string(filterCase);
    } else if (entryPointFor(p, machine).empty()) {
        why = machine == HostMachine::x64 ? "no entry point named for 64-bit Windows (8664)"
                                          : "no entry point named for 32-bit Windows (wx86)";
    } else {
        return true;
    }
    return false;
}
