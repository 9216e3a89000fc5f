// The test host's reading of a property list and its decision to offer the
// filter, on the module's own list and on variants a real host would refuse.
#include <gtest/gtest.h>

#include <functional>

#include "tests/support/ExpectedPropertyList.h"
#include "tools/testhost/PropertyList.h"

namespace {

// Hands over the exact size, so a shortened vector ends where its bytes end.
bool parse(const std::vector<uint8_t>& bytes, FilterProperties& p, std::string& error) {
    return parseFilterProperties(bytes.data(), bytes.size(), p, error);
}

// Finds the first property with this key. A missing key throws, so a case with a misspelt key
// cannot pass on an unchanged list. The reference points into the vector and is void after an
// insertion or removal there.
ExpectedProperty& property(std::vector<ExpectedProperty>& list, const char* key) {
    for (ExpectedProperty& p : list) {
        if (p.key == key) {
            return p;
        }
    }
    throw std::runtime_error(key);
}

// Removes the first match only. The key must be in the list, since erase() needs an element to
// remove.
void drop(std::vector<ExpectedProperty>& list, const char* key) {
    list.erase(std::find_if(list.begin(), list.end(),
                            [&](const ExpectedProperty& p) { return p.key == key; }));
}

// The list's fixed layout: 266 bytes, each property's head at its offset. This pins the reference
// the other tests and the resource check use.
TEST(PropertyListTest, ReferenceHasTheFixedLayout) {
    const std::vector<uint8_t> bytes = expectedPropertyList();
    ASSERT_EQ(bytes.size(), 266u);
    // The first head follows a 10-byte header. Each step is a 16-byte head plus data padded to
    // four bytes: the eight-letter category takes 9 bytes with its count byte, padded to 12, so
    // its head at 54 is followed by the next at 54 + 16 + 12 = 82.
    const size_t heads[] = {10, 30, 54, 82, 102, 130, 150, 198, 222};
    // Four-character codes are stored with their bytes reversed, so `kind` reads as `dnik`. The
    // vendor code comes first, then the key, eight bytes together.
    const char* keys[] = {"dnik", "eman", "gtac", "srev", "68xw", "edom", "lbne", "23sm", "icif"};
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(std::string(bytes.begin() + heads[i], bytes.begin() + heads[i] + 8),
                  std::string("MIB8") + keys[i])
            << i;
    }
}

// The x64 module's list differs from the 32-bit one in the key of the entry
// point property alone: `8664` (stored "4668") in place of `wx86`.
TEST(PropertyListTest, X64ReferenceDiffersInTheEntryPointKeyAlone) {
    const std::vector<uint8_t> x86 = expectedPropertyList();
    const std::vector<uint8_t> x64 = expectedPropertyListX64();
    ASSERT_EQ(x64.size(), 266u);
    EXPECT_EQ(std::string(x64.begin() + 102, x64.begin() + 110), "MIB84668");
    for (size_t i = 0; i < x64.size(); ++i) {
        // Bytes 106 to 109 are the key, four bytes into the head at 102. Text, lengths and all
        // later offsets must stay equal.
        if (i < 106 || i >= 110) {
            EXPECT_EQ(x64[i], x86[i]) << "byte " << i;
        }
    }
}

// A host calls only the entry point named for its own machine, so each
// module is offered by the hosts of its machine alone.
TEST(PropertyListTest, OffersTheFilterOnlyToHostsOfTheNamedMachine) {
    std::vector<ExpectedProperty> both = expectedProperties();
    both.push_back({"8664", terminatedText("PluginMain")});
    const struct {
        const char* what;
        std::vector<ExpectedProperty> list;
        HostMachine machine;
        bool offered;
    } cases[] = {
        {"x86 list, x86 host", expectedProperties(), HostMachine::x86, true},
        {"x86 list, x64 host", expectedProperties(), HostMachine::x64, false},
        {"x64 list, x64 host", expectedPropertiesX64(), HostMachine::x64, true},
        {"x64 list, x86 host", expectedPropertiesX64(), HostMachine::x86, false},
        {"both, x86 host", both, HostMachine::x86, true},
        {"both, x64 host", both, HostMachine::x64, true},
    };
    for (const auto& c : cases) {
        FilterProperties p;
        std::string error, why;
        // Every variant must parse, even where the filter is then refused: that refusal is the
        // decision of filterOfferedFor(), not of the parser.
        ASSERT_TRUE(parse(buildPropertyList(c.list), p, error)) << c.what << ": " << error;
        EXPECT_EQ(filterOfferedFor(p, 1, why, c.machine), c.offered) << c.what << ": " << why;
        // An entry point for another machine counts as none: the lookup gives an empty string.
        EXPECT_EQ(entryPointFor(p, c.machine), c.offered ? "PluginMain" : "") << c.what;
    }
}

TEST(PropertyListTest, ReadsEveryPropertyOfTheModulesList) {
    FilterProperties p;
    std::string error;
    ASSERT_TRUE(parse(expectedPropertyList(), p, error)) << error;
    EXPECT_TRUE(p.isFilter);
    EXPECT_EQ(p.name, "Morvane");
    EXPECT_EQ(p.category, "Brindlex");
    EXPECT_EQ(p.version, 0x00040000u);
    EXPECT_EQ(p.entryPoint, "PluginMain");
    EXPECT_EQ(p.modeFlags, kRgbColorModeFlag);
    EXPECT_EQ(p.enableCondition, "in (PSHOP_ImageMode, RGBMode)");
    EXPECT_TRUE(p.rgbEnabled);
    EXPECT_EQ(p.maxRows, 2000000);
    EXPECT_EQ(p.maxCols, 2000000);
    // Seven records of 4 bytes are the 28 bytes between 238, the end of the last head, and 266.
    ASSERT_EQ(p.filterCases.size(), 7u);
    for (const auto& record : p.filterCases) {
        EXPECT_EQ(record, (std::array<uint8_t, 4>{1, 1, 0, 0}));
    }
    // Filter cases count from 1, so seven records cover 1 to 7; the next test has 0 and 8 refused.
    for (int16_t filterCase = 1; filterCase <= 7; ++filterCase) {
        std::string why;
        EXPECT_TRUE(filterOfferedFor(p, filterCase, why)) << filterCase << ": " << why;
    }
}

TEST(PropertyListTest, OffersTheFilterOnlyAsTheListAllows) {
    using Change = std::function<void(std::vector<ExpectedProperty>&)>;
    const struct {
        const char* what;
        Change change;
        int16_t filterCase;
        bool offered;
    } cases[] = {
        {"case 0 is not declared", [](auto&) {}, 0, false},
        {"case 8 is not declared", [](auto&) {}, 8, false},
        {"another kind", [](auto& l) { property(l, "kind").data = code("8BIF"); }, 1, false},
        {"no kind", [](auto& l) { drop(l, "kind"); }, 1, false},
        {"grey only", [](auto& l) { property(l, "mode").data = le32(0x04); }, 1, false},
        {"RGB among others", [](auto& l) { property(l, "mode").data = le32(0xFFFF); }, 1, true},
        {"enabled in greyscale",
         [](auto& l) {
             // The mode flags still allow RGB here, so the refusal comes from the condition alone.
             property(l, "enbl") = {"enbl", terminatedText("in (PSHOP_ImageMode, GrayScaleMode)")};
         },
         1, false},
        {"enabled in RGB among others",
         [](auto& l) {
             // The spaces differ from the module's own text: none after `in` or the first comma,
             // one before the closing bracket. They must not change the outcome.
             property(l, "enbl") = {"enbl",
                                    terminatedText("in(PSHOP_ImageMode,GrayScaleMode, RGBMode )")};
         },
         1, true},
        {"a condition of another form",
         [](auto& l) {
             // A bare mode name lacks the `in (...)` form and counts as not enabled, though it
             // names RGB.
             property(l, "enbl") = {"enbl", terminatedText("RGBMode")};
         },
         1, false},
        {"no enable condition", [](auto& l) { drop(l, "enbl"); }, 1, false},
        {"three cases, case 3",
         [](auto& l) {
             // Twelve bytes make three records, so case 3 is the last one declared and case 4 lies
             // one past them.
             property(l, "fici") = {"fici", std::vector<uint8_t>(12, 1)};
         },
         3, true},
        {"three cases, case 4",
         [](auto& l) {
             property(l, "fici") = {"fici", std::vector<uint8_t>(12, 1)};
         },
         4, false},
        {"no entry point", [](auto& l) { drop(l, "wx86"); }, 1, false},
        {"an empty entry point",
         [](auto& l) {
             property(l, "wx86") = {"wx86", terminatedText("")};
         },
         1, false},
        {"another vendor's entry is skipped",
         [](auto& l) {
             l.insert(l.begin(), {"wx86", terminatedText("Other")});
         },
         1, true},
    };
    for (const auto& c : cases) {
        std::vector<ExpectedProperty> list = expectedProperties();
        c.change(list);
        FilterProperties p;
        std::string error, why;
        ASSERT_TRUE(parse(buildPropertyList(list), p, error)) << c.what << ": " << error;
        EXPECT_EQ(filterOfferedFor(p, c.filterCase, why), c.offered) << c.what;
        // A reason is given exactly when the filter is refused.
        EXPECT_EQ(why.empty(), c.offered) << c.what << ": " << why;
    }
}

TEST(PropertyListTest, RefusesMalformedLists) {
    std::vector<uint8_t> full = expectedPropertyList();
    // The length field lies 12 bytes into a property's head. Working on a copy leaves one fault in
    // each list.
    auto withLength = [&](size_t head, uint32_t length) {
        std::vector<uint8_t> bytes = full;
        const std::vector<uint8_t> field = le32(length);
        std::copy(field.begin(), field.end(), bytes.begin() + head + 12);
        return bytes;
    };
    auto withByte = [&](size_t at, uint8_t value) {
        std::vector<uint8_t> bytes = full;
        bytes[at] = value;
        return bytes;
    };
    // The header takes 10 bytes, so 9 are too few; 230 falls inside the last head, 222 to 238. The
    // length 0xFFFFFFF0 added to 238 in 32 bits would wrap to 222 and seem to fit, so the bounds
    // check must not wrap. The name property has 8 data bytes, and a count of 8 would need 9.
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"shorter than the header", std::vector<uint8_t>(full.begin(), full.begin() + 9)},
        {"cut inside a head", std::vector<uint8_t>(full.begin(), full.begin() + 230)},
        {"cut inside the last data", std::vector<uint8_t>(full.begin(), full.end() - 1)},
        {"a length past the end", withLength(222, 0xFFFFFFF0u)},
        {"a count too long for its name", withByte(30 + 16, 8)},
        {"an entry point without terminator",
         [&] {
             std::vector<uint8_t> b = withLength(102, 10);
             return b;
         }()},
        {"more properties than there are", withByte(6, 10)},
    };
    for (const auto& c : cases) {
        FilterProperties p;
        std::string error;
        // What p holds after a failure is left open; only the result and a message are required.
        EXPECT_FALSE(parse(c.bytes, p, error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
    }
}

}  // namespace
