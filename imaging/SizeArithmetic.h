// Byte counts and offsets made from sizes that come from outside (the host,
// a caller): in size_t, every product checked. A product that does not fit
// raises std::bad_alloc before anything is asked for, so that it takes the
// path of any refused block. In a 32-bit build this is where what the
// address space cannot hold is refused.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

// a x b; raises std::bad_alloc when the product does not fit size_t.
inline std::size_t checkedProduct(uint64_t a, uint64_t b) {
    const uint64_t limit = SIZE_MAX;
    if (a > limit || b > limit || (a != 0 && b > limit / a)) {
        throw std::bad_alloc();
    }
    return static_cast<std::size_t>(a * b);
}

// The bytes of width x height pixels of 4 bytes; raises as checkedProduct.
inline std::size_t pixelBytes(uint64_t width, uint64_t height) {
    return checkedProduct(checkedProduct(width, height), 4);
}
