// Shared by the benchmarks: counts every malloc (and so every new) the process makes, so each
// benchmark can show that its hot path allocates nothing. Include it in one file per program.
#pragma once

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstddef>

// Sanitizer builds bring their own allocator and are left alone.
#if defined(__SANITIZE_ADDRESS__)
#define COUNT_MALLOCS 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define COUNT_MALLOCS 0
#endif
#endif
#ifndef COUNT_MALLOCS
#define COUNT_MALLOCS 1
#endif

static std::atomic<long> mallocs{0};

#if COUNT_MALLOCS
extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* block, size_t size);
void __libc_free(void* block);

void* malloc(size_t size)
{
    mallocs++;
    return __libc_malloc(size);
}
void* calloc(size_t count, size_t size)
{
    mallocs++;
    return __libc_calloc(count, size);
}
void* realloc(void* block, size_t size)
{
    mallocs++;
    return __libc_realloc(block, size);
}
void free(void* block) { __libc_free(block); }
}
#endif

// After a benchmark's loop: the mallocs since `before`, per iteration, as `name`.
inline void report_mallocs(benchmark::State& state, long before, const char* name = "mallocs")
{
    state.counters[name] = benchmark::Counter(static_cast<double>(mallocs - before), benchmark::Counter::kAvgIterations);
}
