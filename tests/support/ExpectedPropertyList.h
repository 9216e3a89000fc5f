// The plug-in property list the module must carry, written out field by
// field apart from the resource script; and a builder for variants of it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One property: its key, its data and the length it takes in the list.
struct ExpectedProperty {
    std::string key;            // four characters, first character most significant
    std::vector<uint8_t> data;  // unpadded
    uint32_t length = 0;        // data length with padding; 0: data size rounded up to 4
};

// Data helpers: a 32-bit little-endian value, a four-character code, a
// string led by its length byte, a string ended by a zero byte.
std::vector<uint8_t> le32(uint32_t value);
std::vector<uint8_t> code(const char* fourChars);
std::vector<uint8_t> countedText(const std::string& text);
std::vector<uint8_t> terminatedText(const std::string& text);

// kind, name, catg, vers, wx86, mode, enbl, ms32, fici, each with its
// padded length.
std::vector<ExpectedProperty> expectedProperties();

// Resource version 1, list version 0, the count, then each property with
// vendor 8BIM, identifier 0 and its data zero-padded to its length.
std::vector<uint8_t> buildPropertyList(const std::vector<ExpectedProperty>& properties);

// The 266 bytes of the module's property list.
std::vector<uint8_t> expectedPropertyList();

// The x64 module's: the same list with `wx86` replaced by the x64 entry
// point property `8664`, whose data are the same, so 266 bytes as well.
std::vector<ExpectedProperty> expectedPropertiesX64();
std::vector<uint8_t> expectedPropertyListX64();
