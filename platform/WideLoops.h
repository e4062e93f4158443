#pragma once
// The pixel loops of the platform layer (the triangle device's span loops,
// the window's scaling and its frame comparison) come in two forms: SSE2,
// which every x86-64 processor runs, and AVX2, eight pixels to a register,
// taken where the processor has it. Both forms put the same pixels, bit for
// bit.

// The AVX2 form is built wherever the compiler can aim single functions at
// it; the rest of the program stays compiled for the baseline processor.
#if (defined(__x86_64__) || defined(__i386__)) && defined(__SSE2__) && (defined(__clang__) || defined(__GNUC__))
#define PLAT_WIDE_LOOPS 1
// A function of the AVX2 form: called only while WidePixelLoops() holds.
// (Lambdas inside such a function are not compiled for AVX2: the AVX2
// intrinsics go in functions that carry this mark.)
#define PLAT_AVX2 __attribute__((target("avx2")))
#else
#define PLAT_WIDE_LOOPS 0
#endif

namespace plat {

// Whether the pixel loops take their AVX2 form: the processor has AVX2 and
// the form is not held back. The processor is asked once.
bool WidePixelLoops();

// Holds the AVX2 form back (false: the SSE2 form everywhere) or lets it be
// taken again where the processor has it (true); returns WidePixelLoops().
// For the tests and benchmarks that compare the two forms: a span loop is
// chosen when a draw call starts, the window's loops at each present.
bool AllowWidePixelLoops(bool allow);

}  // namespace plat
