#pragma once
// Which forms the pixel loops run (the area averager's row sums, the PNG
// reader's Average filter). SSE2 is all x86-64 promises and every loop has
// that form; the AVX2 forms are chosen once per process, where the processor
// has AVX2. TL_SIMD_BASELINE=1 keeps every loop on the SSE2 form even there:
// the pixel tests run a second time that way, so the form a processor without
// AVX2 would run is checked on any machine. Both give the same bytes.
namespace gfx {

bool useAvx2();

} // namespace gfx
