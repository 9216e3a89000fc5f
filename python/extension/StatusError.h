// A library status as the Python exception that says what went wrong.
#pragma once

#include "library/kelvorin.h"

namespace kelvorin_python {

// Returns for KELVORIN_OK; raises MemoryError for refused memory,
// ValueError for the arguments' statuses, RuntimeError otherwise. A
// cancel is not mapped here: the run's callbacks raise its cause.
void raiseForStatus(kelvorin_status status);

}  // namespace kelvorin_python
