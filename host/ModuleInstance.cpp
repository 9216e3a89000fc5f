/*
 * Keeps the instance handle in one file-local variable, reached through a getter and setter.
 */
#include "host/ModuleInstance.h"

namespace {

HINSTANCE moduleInstance = nullptr;

}  // namespace

HINSTANCE getModuleInstance() {
    return moduleInstance;
}

void setModuleInstance(HINSTANCE instance) {
    moduleInstance = instance;
}
