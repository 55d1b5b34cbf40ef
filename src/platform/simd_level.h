// Which vector instructions the pixel loops use, chosen once from what the processor has.
#pragma once

enum {
    SIMD_BASELINE = 0,  // what the build targets: SSE2 on x86-64, 128-bit SIMD in the browser
    SIMD_AVX2 = 1       // 256-bit loops, on processors that have AVX2
};

// The level the pixel loops run at: the best the processor has, unless lowered (read once a row).
extern int simd_level_now;
inline int simd_level(void) { return simd_level_now; }
// For tests and benchmarks: runs the loops at `level` (never above what the processor
// has); returns the level now in force.
int set_simd_level(int level);

// The AVX2 twin of a function is built only where the compiler can target it.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__)) && !defined(__EMSCRIPTEN__)
#define VIREEL_HAS_AVX2_PATH 1
#define VIREEL_TARGET_AVX2 __attribute__((target("avx2")))
#else
#define VIREEL_HAS_AVX2_PATH 0
#endif
