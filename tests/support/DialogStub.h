// Stands in for the Windows dialog in the portable tests: the workspace's
// dialog call runs whatever the test sets here (Cancel by default).
#pragma once

#include <cstdint>
#include <functional>

struct FilterWorkspace;

namespace teststub {
extern std::function<intptr_t(FilterWorkspace&)> dialogBehaviour;
extern int dialogCalls;
}  // namespace teststub
