// The processor's vector level, looked up once, and the tests' way of lowering it.
#include "platform/simd_level.h"

#include <cstdlib>
#include <cstring>

static int best_level(void)
{
#if VIREEL_HAS_AVX2_PATH
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2"))
        return SIMD_AVX2;
#endif
    return SIMD_BASELINE;
}

// VIREEL_SIMD=baseline runs the 128-bit loops on any processor, to compare the two.
static int level_at_start(void)
{
    const char* asked = std::getenv("VIREEL_SIMD");
    return asked && std::strcmp(asked, "baseline") == 0 ? SIMD_BASELINE : best_level();
}

int simd_level_now = level_at_start();

int set_simd_level(int level)
{
    int best = best_level();
    simd_level_now = level < SIMD_BASELINE ? SIMD_BASELINE : level > best ? best : level;
    return simd_level_now;
}
