// Every refusal of the C interface, with its code: the image, the settings'
// random state and the output stay untouched.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "library/kelvorin.h"

// Declared by hand with C linkage, so that the linker finds the unmangled name. The linker doesn't
// compare signatures, so a change to the function's parameters or return type must be repeated
// here.
extern "C" const char* statusMessageOfCode(int code);  // StatusCodes.c

namespace {

// The sides differ, so a check that swaps width and height shows up. A tight RGBA row is 7 * 4 =
// 28 bytes and the whole image 140; as RGB it is 21 and 105.
constexpr uint32_t kWidth = 7;
constexpr uint32_t kHeight = 5;

// A valid call, before a case spoils it: a 7 x 5 RGBA image with a tight
// stride, the whole image as the rectangle, default settings.
struct Call {
    kelvorin_image image;
    kelvorin_rect rect;
    kelvorin_settings settings;
    // The pointers are kept apart from the structs, so that a case can pass null while the struct
    // behind it stays valid. They point into the same Call, so a copied Call would still refer to
    // the original's structs.
    const kelvorin_image* imageArgument;
    const kelvorin_rect* rectArgument;
    kelvorin_settings* settingsArgument;
};

struct ErrorCase {
    // Also becomes the test's name, with every character but letters and digits replaced by an
    // underscore, so two names must still differ after that.
    const char* name;
    kelvorin_status expected;
    // A plain function pointer: the lambdas in the table convert to it only as long as they
    // capture nothing.
    void (*spoil)(Call& call);
};

// Copies the bytes of the int over the field, so a number that is no declared layout needs no
// conversion to the field's type. The field must be at least as large as an int.
void setLayout(kelvorin_image& image, int value) {
    std::memcpy(&image.layout, &value, sizeof value);
}

// Each row changes a valid call only as far as its refusal needs. A huge stride counts as a bad
// size, a short one as a bad stride. The pointer case leaves about 16 bytes before the end of the
// address space, where the image needs 140.
const ErrorCase kErrorCases[] = {
    {"null image", KELVORIN_ERROR_NULL_ARGUMENT, [](Call& c) { c.imageArgument = nullptr; }},
    {"null pixels", KELVORIN_ERROR_NULL_ARGUMENT, [](Call& c) { c.image.pixels = nullptr; }},
    {"null settings", KELVORIN_ERROR_NULL_ARGUMENT, [](Call& c) { c.settingsArgument = nullptr; }},
    {"layout 0", KELVORIN_ERROR_BAD_LAYOUT, [](Call& c) { setLayout(c.image, 0); }},
    {"layout 6", KELVORIN_ERROR_BAD_LAYOUT, [](Call& c) { setLayout(c.image, 6); }},
    {"layout -1", KELVORIN_ERROR_BAD_LAYOUT, [](Call& c) { setLayout(c.image, -1); }},
    {"width 0", KELVORIN_ERROR_BAD_SIZE, [](Call& c) { c.image.width = 0; }},
    {"height 0", KELVORIN_ERROR_BAD_SIZE, [](Call& c) { c.image.height = 0; }},
    {"rows past the address space", KELVORIN_ERROR_BAD_SIZE,
     [](Call& c) {
         // With a 64-bit size_t the stride is exactly the tight one, so it can't be what is
         // refused. Stride times height is then close to 2^66, more than size_t can hold.
         c.image.width = UINT32_MAX;
         c.image.height = UINT32_MAX;
         c.image.stride = size_t(UINT32_MAX) * 4;
     }},
    {"pixels at the end of the address space", KELVORIN_ERROR_BAD_SIZE,
     [](Call& c) { c.image.pixels = reinterpret_cast<uint8_t*>(UINTPTR_MAX - 16); }},
    {"one huge stride", KELVORIN_ERROR_BAD_SIZE, [](Call& c) { c.image.stride = SIZE_MAX; }},
    {"stride a byte short", KELVORIN_ERROR_BAD_STRIDE,
     [](Call& c) { c.image.stride = kWidth * 4 - 1; }},
    {"stride of RGB for RGBA", KELVORIN_ERROR_BAD_STRIDE,
     [](Call& c) { c.image.stride = kWidth * 3; }},
    {"rect empty", KELVORIN_ERROR_BAD_RECT, [](Call& c) { c.rect.width = 0; }},
    {"rect of no rows", KELVORIN_ERROR_BAD_RECT, [](Call& c) { c.rect.height = 0; }},
    {"rect a column past the right", KELVORIN_ERROR_BAD_RECT, [](Call& c) { c.rect.x = 1; }},
    {"rect a row past the bottom", KELVORIN_ERROR_BAD_RECT, [](Call& c) { c.rect.y = 1; }},
    {"rect whose end wraps", KELVORIN_ERROR_BAD_RECT,
     [](Call& c) {
         // In 32 bits, 4294967294 + 3 wraps to 1, which would seem to lie within the width of 7.
         // The check must therefore not rely on a wrapped sum.
         c.rect.x = UINT32_MAX - 1;
         c.rect.width = 3;
     }},
    {"rect outside", KELVORIN_ERROR_BAD_RECT,
     [](Call& c) {
         // Columns run from 0 to 6, so x = 7 is the first one outside, even for a rectangle one
         // column wide.
         c.rect.x = kWidth;
         c.rect.width = 1;
     }},
    {"light -1", KELVORIN_ERROR_BAD_SETTINGS, [](Call& c) { c.settings.light = -1; }},
    {"light 33", KELVORIN_ERROR_BAD_SETTINGS, [](Call& c) { c.settings.light = 33; }},
    {"dark 33", KELVORIN_ERROR_BAD_SETTINGS, [](Call& c) { c.settings.dark = 33; }},
    {"method 0", KELVORIN_ERROR_BAD_SETTINGS, [](Call& c) { c.settings.method = 0; }},
    {"method 3", KELVORIN_ERROR_BAD_SETTINGS, [](Call& c) { c.settings.method = 3; }},
    {"method 2, upper word 0", KELVORIN_ERROR_BAD_SETTINGS,
     [](Call& c) {
         // The method is set here too, so the case doesn't depend on which method the defaults
         // choose.
         c.settings.method = 2;
         c.settings.random.upper = 0;
     }},
    {"method 2, lower word past its modulus", KELVORIN_ERROR_BAD_SETTINGS,
     [](Call& c) {
         // The product is 2025259008, which fits in 32 bits. The upper word keeps its initial
         // value, so only the lower one can cause the refusal.
         c.settings.method = 2;
         c.settings.random.lower = 30903u * 65536u;
     }},
};

class KelvorinErrors : public ::testing::TestWithParam<ErrorCase> {};

// Passes the same spoiled arguments to the in-place filter, the copy and the window preview in
// turn. All three must give the same code, and the buffers are compared with their earlier
// contents after the calls.
TEST_P(KelvorinErrors, AreRefusedWithTheirCodeAndTouchNothing) {
    const ErrorCase& c = GetParam();
    std::vector<uint8_t> pixels(size_t(kWidth) * kHeight * 4);
    // As 37 is odd, the values repeat only after 256 bytes, so all 140 differ and even a swap of
    // two bytes is noticed. For example, i = 7 gives 270, stored as 14.
    for (size_t i = 0; i < pixels.size(); ++i) {
        pixels[i] = static_cast<uint8_t>(i * 37 + 11);
    }
    const std::vector<uint8_t> before = pixels;
    Call call{};
    call.image = kelvorin_image{pixels.data(), kWidth, kHeight, size_t(kWidth) * 4, KELVORIN_RGBA};
    call.rect = kelvorin_rect{0, 0, kWidth, kHeight};
    kelvorin_settings_init(&call.settings);
    call.imageArgument = &call.image;
    call.rectArgument = &call.rect;
    call.settingsArgument = &call.settings;
    c.spoil(call);
    // Taken after the spoiling, because two cases change the random state themselves. It reads the
    // struct and not settingsArgument, which may be null by now.
    const kelvorin_random_state random = call.settings.random;

    EXPECT_EQ(kelvorin_filter(call.imageArgument, call.rectArgument, call.settingsArgument),
              c.expected);
    // Compares the vector itself, so it also works where the case has replaced the image's pixel
    // pointer.
    EXPECT_EQ(pixels, before);
    EXPECT_EQ(call.settings.random.upper, random.upper);
    EXPECT_EQ(call.settings.random.lower, random.lower);

    // So does the copy into another image, which writes nothing then.
    std::vector<uint8_t> copy(size_t(kWidth) * kHeight * 4, 0x5A);
    const kelvorin_image copyImage{copy.data(), kWidth, kHeight, size_t(kWidth) * 4, KELVORIN_RGBA};
    EXPECT_EQ(kelvorin_filter_copy(call.imageArgument, &copyImage, call.rectArgument,
                                   call.settingsArgument),
              c.expected);
    EXPECT_EQ(copy, std::vector<uint8_t>(copy.size(), 0x5A));
    EXPECT_EQ(pixels, before);

    // The preview of a window checks the same arguments.
    std::vector<uint8_t> out(size_t(kWidth) * kHeight * 4, 0xA5);
    // Has the size of the window below, which spans the whole unspoiled image, so neither adds a
    // fault of its own.
    const kelvorin_image outImage{out.data(), kWidth, kHeight, size_t(kWidth) * 4, KELVORIN_RGBA};
    const kelvorin_rect window{0, 0, kWidth, kHeight};
    EXPECT_EQ(kelvorin_filter_window(call.imageArgument, call.rectArgument, &window,
                                     call.settingsArgument, &outImage),
              c.expected);
    EXPECT_EQ(out, std::vector<uint8_t>(out.size(), 0xA5));
}

// GoogleTest accepts only letters, digits and underscores in these names, and no duplicates.
INSTANTIATE_TEST_SUITE_P(Cases, KelvorinErrors, ::testing::ValuesIn(kErrorCases),
                         [](const ::testing::TestParamInfo<ErrorCase>& param) {
                             std::string name;
                             for (const char* p = param.param.name; *p != '\0'; ++p) {
                                 // "layout -1" becomes "layout__1". The cast is needed because
                                 // isalnum is undefined for a negative char.
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             }
                             return name;
                         });

// The window and its output image: their own refusals.
TEST(KelvorinWindowErrors, AreRefusedWithTheirCode) {
    std::vector<uint8_t> pixels(size_t(kWidth) * kHeight * 3, 9);
    // 48 bytes, enough for the largest output described below, 4 x 3 in RGBA.
    std::vector<uint8_t> out(4 * 3 * 4, 0xA5);
    const kelvorin_image image{pixels.data(), kWidth, kHeight, size_t(kWidth) * 3, KELVORIN_RGB};
    kelvorin_settings settings;
    kelvorin_settings_init(&settings);
    // Covers columns 1 to 4 and rows 1 to 3, well inside the image.
    const kelvorin_rect window{1, 1, 4, 3};
    const kelvorin_image outRgb{out.data(), 4, 3, 4 * 3, KELVORIN_RGB};
    const kelvorin_image outRgba{out.data(), 4, 3, 4 * 4, KELVORIN_RGBA};
    // Three pixels need 9 bytes and the stride is 12, so the rows are valid and only the width
    // disagrees with the window.
    const kelvorin_image outWide{out.data(), 3, 3, 4 * 3, KELVORIN_RGB};
    // Ends at column 4 + 4 = 8, past the width of 7, while its rows fit.
    const kelvorin_rect outside{4, 1, 4, 3};

    // The rectangle is null in all of these calls, and the later ones expect other codes, so a
    // null rectangle is accepted where a null window is not.
    EXPECT_EQ(kelvorin_filter_window(&image, nullptr, nullptr, &settings, &outRgb),
              KELVORIN_ERROR_NULL_ARGUMENT);
    EXPECT_EQ(kelvorin_filter_window(&image, nullptr, &window, &settings, nullptr),
              KELVORIN_ERROR_NULL_ARGUMENT);
    EXPECT_EQ(kelvorin_filter_window(&image, nullptr, &window, &settings, &outRgba),
              KELVORIN_ERROR_BAD_LAYOUT);
    EXPECT_EQ(kelvorin_filter_window(&image, nullptr, &window, &settings, &outWide),
              KELVORIN_ERROR_BAD_SIZE);
    EXPECT_EQ(kelvorin_filter_window(&image, nullptr, &outside, &settings, &outRgb),
              KELVORIN_ERROR_BAD_RECT);
    EXPECT_EQ(out, std::vector<uint8_t>(out.size(), 0xA5));
}

// The copy's destination: its own refusals.
TEST(KelvorinCopyErrors, AreRefusedWithTheirCode) {
    std::vector<uint8_t> pixels(size_t(kWidth) * kHeight * 3, 9);
    // Room for one more column and row at four bytes a pixel, 192 bytes, so each destination below
    // with pixels lies within the buffer.
    std::vector<uint8_t> out(size_t(kWidth + 1) * (kHeight + 1) * 4, 0xA5);
    const kelvorin_image image{pixels.data(), kWidth, kHeight, size_t(kWidth) * 3, KELVORIN_RGB};
    kelvorin_settings settings;
    kelvorin_settings_init(&settings);
    // Each destination departs from the source in one respect, and its stride is adapted where
    // needed: 8 columns come with 24 bytes, so the width is refused and not the stride.
    const struct {
        kelvorin_image destination;
        kelvorin_status expected;
    } cases[] = {
        {{nullptr, kWidth, kHeight, size_t(kWidth) * 3, KELVORIN_RGB},
         KELVORIN_ERROR_NULL_ARGUMENT},
        {{out.data(), kWidth, kHeight, size_t(kWidth) * 4, KELVORIN_RGBA},
         KELVORIN_ERROR_BAD_LAYOUT},
        {{out.data(), kWidth + 1, kHeight, size_t(kWidth + 1) * 3, KELVORIN_RGB},
         KELVORIN_ERROR_BAD_SIZE},
        {{out.data(), kWidth, kHeight + 1, size_t(kWidth) * 3, KELVORIN_RGB},
         KELVORIN_ERROR_BAD_SIZE},
        {{out.data(), kWidth, kHeight, size_t(kWidth) * 3 - 1, KELVORIN_RGB},
         KELVORIN_ERROR_BAD_STRIDE},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(kelvorin_filter_copy(&image, &c.destination, nullptr, &settings), c.expected);
    }
    // A null destination struct, as opposed to the first case above, where the struct exists but
    // its pixels are null.
    EXPECT_EQ(kelvorin_filter_copy(&image, nullptr, nullptr, &settings),
              KELVORIN_ERROR_NULL_ARGUMENT);
    EXPECT_EQ(out, std::vector<uint8_t>(out.size(), 0xA5));
}

TEST(KelvorinStatus, EveryCodeHasItsMessage) {
    std::vector<std::string> seen;
    // Relies on the codes being consecutive, with BAD_PART the last. A code added after it is only
    // tested once this bound moves.
    for (int code = KELVORIN_OK; code <= KELVORIN_ERROR_BAD_PART; ++code) {
        const std::string message = statusMessageOfCode(code);
        EXPECT_FALSE(message.empty());
        // Looks only at messages of earlier codes, since the current one is added afterwards.
        EXPECT_EQ(std::count(seen.begin(), seen.end(), message), 0) << message;
        seen.push_back(message);
    }
    // One value below the range of codes and one above it get the same fallback text, not null.
    EXPECT_STREQ(statusMessageOfCode(-1), "unknown status");
    EXPECT_STREQ(statusMessageOfCode(1000), "unknown status");
    // Must be changed together with the library's version string.
    EXPECT_STREQ(kelvorin_version(), "1.3.0");
}

TEST(KelvorinLayout, ChannelsOfEveryLayoutAndOfOtherValues) {
    const struct {
        // An int, so that numbers that are no layout can stand in the table. For those the answer
        // is 0 channels.
        int layout;
        unsigned channels;
    } cases[] = {{KELVORIN_GRAY, 1},
                 {KELVORIN_GRAY_ALPHA, 2},
                 {KELVORIN_RGB, 3},
                 {KELVORIN_RGBA, 4},
                 {KELVORIN_BGRA, 4},
                 {0, 0},
                 {6, 0},
                 {-1, 0},
                 {1 << 30, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(kelvorin_layout_channels(c.layout), c.channels) << c.layout;
    }
}

}  // namespace
