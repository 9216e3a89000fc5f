/*
 * Counts each dialog call, then returns what the test's behaviour returns, or 1 when none is set.
 * Both globals keep their values between tests.
 */
#include "tests/support/DialogStub.h"

#include "dialog/DialogRunner.h"
#include "run/FilterWorkspace.h"

namespace teststub {
std::function<intptr_t(FilterWorkspace&)> dialogBehaviour;
int dialogCalls = 0;
}  // namespace teststub

intptr_t showParametersDialog(FilterWorkspace& workspace) {
    ++teststub::dialogCalls;
    return teststub::dialogBehaviour ? teststub::dialogBehaviour(workspace) : 1;
}
