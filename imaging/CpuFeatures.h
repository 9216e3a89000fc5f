// What the processor and the operating system offer beyond the SSE2
// baseline, asked once at run time.
#pragma once

// AVX2 instructions usable: the processor has them and the system saves the
// 256-bit registers.
bool cpuHasAvx2();
