/*
 * Builds the bytes of a property list from separate entries. The small helpers encode the data,
 * expectedProperties gathers the entries in list order, and buildPropertyList writes the header
 * and the entries one after another. The x64 functions change one entry and go through the same
 * builder. Each call returns new vectors, so a test may alter its copy freely.
 */
#include "tests/support/ExpectedPropertyList.h"

#include <initializer_list>

std::vector<uint8_t> le32(uint32_t value) {
    return {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
}

// The first character becomes the highest byte and le32 writes the lowest first, so "8BIM" is
// stored as M, I, B, 8.
std::vector<uint8_t> code(const char* fourChars) {
    return le32(uint32_t(uint8_t(fourChars[0])) << 24 | uint32_t(uint8_t(fourChars[1])) << 16 |
                uint32_t(uint8_t(fourChars[2])) << 8 | uint32_t(uint8_t(fourChars[3])));
}

// The single length byte limits the text to 255 characters.
std::vector<uint8_t> countedText(const std::string& text) {
    std::vector<uint8_t> bytes{uint8_t(text.size())};
    for (char c : text) {
        bytes.push_back(uint8_t(c));
    }
    return bytes;
}

std::vector<uint8_t> terminatedText(const std::string& text) {
    std::vector<uint8_t> bytes(text.begin(), text.end());
    bytes.push_back(0);
    return bytes;
}

std::vector<ExpectedProperty> expectedProperties() {
    std::vector<uint8_t> rowsAndColumns = le32(2000000);
    for (uint8_t byte : le32(2000000)) {
        rowsAndColumns.push_back(byte);
    }
    std::vector<uint8_t> filterCases;
    for (int filterCase = 1; filterCase <= 7; ++filterCase) {
        for (uint8_t byte : std::initializer_list<uint8_t>{1, 1, 0, 0}) {
            filterCases.push_back(byte);
        }
    }
    // The lengths add up to 112. With 10 header bytes and 16 bytes ahead of each entry's data,
    // that gives 10 + 9 * 16 + 112 = 266.
    return {
        {"kind", code("8BFM"), 4},
        {"name", countedText("Morvane"), 8},
        {"catg", countedText("Brindlex"), 12},
        {"vers", le32(0x00040000), 4},
        {"wx86", terminatedText("PluginMain"), 12},
        {"mode", le32(0x00000010), 4},
        {"enbl", terminatedText("in (PSHOP_ImageMode, RGBMode)"), 32},
        {"ms32", rowsAndColumns, 8},
        {"fici", filterCases, 28},
    };
}

std::vector<uint8_t> buildPropertyList(const std::vector<ExpectedProperty>& properties) {
    std::vector<uint8_t> bytes{1, 0};
    auto append = [&](const std::vector<uint8_t>& more) {
        for (uint8_t byte : more) {
            bytes.push_back(byte);
        }
    };
    append(le32(0));
    append(le32(uint32_t(properties.size())));
    for (const ExpectedProperty& p : properties) {
        // Rounding up to 4 turns 9 data bytes into (9 + 3) & ~3 = 12.
        const uint32_t length =
            p.length != 0 ? p.length : (uint32_t(p.data.size()) + 3) & ~uint32_t(3);
        append(code("8BIM"));
        append(code(p.key.c_str()));
        append(le32(0));
        append(le32(length));
        append(p.data);
        // A length below the data size makes the unsigned sum wrap back, so the data is cut to
        // that length.
        bytes.resize(bytes.size() + (length - p.data.size()), 0);
    }
    return bytes;
}

std::vector<uint8_t> expectedPropertyList() {
    return buildPropertyList(expectedProperties());
}

std::vector<ExpectedProperty> expectedPropertiesX64() {
    std::vector<ExpectedProperty> properties = expectedProperties();
    // Replaced in place, so the entry keeps its position in the list.
    for (ExpectedProperty& p : properties) {
        if (p.key == "wx86") {
            p = {"8664", terminatedText("PluginMain"), 12};
        }
    }
    return properties;
}

std::vector<uint8_t> expectedPropertyListX64() {
    return buildPropertyList(expectedPropertiesX64());
}
