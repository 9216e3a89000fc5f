#include "command/HarmlessWarnings.h"

#include <regex>
#include <vector>

namespace {

// Each matched against the whole line (ECMAScript), with its reason.
//
// Left out on purpose, though real files give them: libtiff's "tags are not
// sorted in ascending order" (a damaged tag number gives it too), "Sum of
// Photometric type-related color channels ..." (so does a damaged
// Photometric, whose pixels are then read as another kind), and "Incorrect
// count" or "Incompatible type" for a tag it then ignores (the tag may lay
// out the pixels). libvips' JPEG loader fails the read itself on any of
// libjpeg's warnings; the one harmless one seen, "unknown JFIF revision
// number", is rare. libpng's "known incorrect sRGB profile" never comes:
// libvips turns off the check that gives it. WebP files give none.
const char* const kHarmless[] = {
    // libtiff skips a tag it does not know. Tags from 32768 up are private
    // ones (GeoTIFF's 33550, 33922 and 34735, GDAL's 42112, a scanner's
    // own); every tag that lays out the pixels lies below, and a tag number
    // damaged out of its place also breaks the directory's ascending order,
    // which libtiff warns of too.
    R"(Unknown field with tag \d+ \(0x[89a-f][0-9a-f]{3}\) encountered)",
    // A text tag (Make, Software, DateTime ...) that its writer left
    // unterminated: libtiff ends it, and no text tag lays out the pixels.
    R"(ASCII value for tag "[^"]*" does not end in null byte)",
    // A PNG colour chunk whose checksum held (so written as it is) and whose
    // content libpng refuses and drops: an ICC profile its checks reject
    // (its PCS illuminant not D50, a gray profile in an RGB file), a gamma
    // out of range, a second profile. libvips applies none of them to the
    // pixels; it keeps only the profile, which the output then lacks.
    R"((iCCP|sRGB|gAMA|cHRM): (?!CRC error$).*)",
    // A PNG chunk of metadata, its checksum held, whose content libpng
    // refuses and drops; none holds pixels (the transparency, tRNS, is not
    // among them).
    R"((bKGD|sBIT|pHYs|tIME|eXIf|hIST|oFFs|pCAL|sCAL|sPLT|tEXt|zTXt|iTXt): (?!CRC error$).*)",
    // libpng's word of a tIME chunk's date out of range.
    R"(Ignoring invalid time value)",
    // libvips loads a PNG's first 50 text chunks only, against files made
    // to exhaust memory; the others are text.
    R"(\d+ text chunks, only \d+ text chunks will be loaded)",
};

}  // namespace

bool harmlessWarning(const std::string& line) {
    static const std::vector<std::regex> patterns = [] {
        std::vector<std::regex> compiled;
        for (const char* pattern : kHarmless) {
            compiled.emplace_back(pattern);
        }
        return compiled;
    }();
    for (const std::regex& pattern : patterns) {
        if (std::regex_match(line, pattern)) {
            return true;
        }
    }
    return false;
}
