// What the processor and the operating system offer beyond the SSE2
// baseline, asked once at run time.
#pragma once

// AVX2 instructions usable: the processor has them and the system saves the
// 256-bit registers.
bool cpuHasAvx2();

// The AVX-512 instructions the AVX-512 passes use (F, BW, VL and VBMI)
// usable: the processor has them and AVX2, and the system saves the mask
// and 512-bit registers.
bool cpuHasAvx512();
