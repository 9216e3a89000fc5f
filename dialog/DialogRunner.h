// The parameters dialog as the run asks for it (ChooseParameters).
#pragma once

#include <cstdint>

struct FilterWorkspace;

// Shows dialog 102 modally over the host window for the workspace. Returns
// 0 for OK, 1 for Cancel and -1 when the dialog cannot be created. The module
// implements it with the Windows dialog manager; portable tests provide their
// own.
intptr_t showParametersDialog(FilterWorkspace& workspace);
