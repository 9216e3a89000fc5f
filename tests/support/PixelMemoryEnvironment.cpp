// The tests' PixelBuffers take their blocks where the module's do: from host
// memory, through whichever basic suite a test installs. Installed once for
// the whole test program, as the entry point installs it on every call.
#include <gtest/gtest.h>

#include "imaging/PixelMemory.h"
#include "run/HostMemorySource.h"

namespace {

struct PixelMemoryEnvironment : ::testing::Environment {
    void SetUp() override { usePixelMemory(&hostMemorySource()); }
};

const ::testing::Environment* const installed =
    ::testing::AddGlobalTestEnvironment(new PixelMemoryEnvironment);

}  // namespace
