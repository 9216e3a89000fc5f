#include "dialog/FilterWorkspace.h"

// Until the parameters dialog exists the document goes back unchanged.
intptr_t showParametersDialog(FilterWorkspace&) { return 1; }
