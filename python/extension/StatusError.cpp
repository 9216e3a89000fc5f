/*
 * Turns a library status into a C++ exception that pybind11 maps to a Python one: faulty arguments
 * become ValueError, refused memory MemoryError and other failures RuntimeError, while KELVORIN_OK
 * simply returns.
 */
#include "python/extension/StatusError.h"

#include <pybind11/pybind11.h>

#include <new>
#include <stdexcept>

namespace py = pybind11;

namespace kelvorin_python {

void raiseForStatus(kelvorin_status status) {
    const char* message = kelvorin_status_message(status);
    switch (status) {
        case KELVORIN_OK:
            return;
        case KELVORIN_ERROR_NO_MEMORY:
            // pybind11 turns std::bad_alloc into MemoryError.
            throw std::bad_alloc();
        case KELVORIN_ERROR_NULL_ARGUMENT:
        case KELVORIN_ERROR_BAD_SIZE:
        case KELVORIN_ERROR_BAD_STRIDE:
        case KELVORIN_ERROR_BAD_LAYOUT:
        case KELVORIN_ERROR_BAD_RECT:
        case KELVORIN_ERROR_BAD_SETTINGS:
        case KELVORIN_ERROR_BAD_PART:
            throw py::value_error(message);
        // KELVORIN_ERROR_CANCELLED, KELVORIN_ERROR_INTERNAL and values outside the enum end here.
        default:
            throw std::runtime_error(message);
    }
}

}  // namespace kelvorin_python
