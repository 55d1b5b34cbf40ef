// Speed of drawing text: the status lines and a help line from the cache, and what a cache miss costs.
#include "test_support.h"

#include "platform/i_text.h"

#include "allocation_count.h"

#include <benchmark/benchmark.h>

namespace {

const char HELP_LINE[] = "得点はピースを消したときに入ります。連鎖するとより多くの得点が入り";
int help_font = -1;

void start_once(void)
{
    static bool started = false;
    if (started)
        return;
    i_video_init();
    i_text_init();
    help_font = i_make_font("HGS行書体", 17, 2, FONT_TYPE_EDGE);
    started = true;
}

void report(benchmark::State& state, long mallocs_before, int rasterised_before)
{
    report_mallocs(state, mallocs_before, "mallocs_per_draw");
    state.counters["rasterised_per_draw"] =
        benchmark::Counter(i_text_rasterised() - rasterised_before, benchmark::Counter::kAvgIterations);
}

// The frame-rate text and the best score as the title draws them, in the default font.
void BM_StatusLinesWarm(benchmark::State& state)
{
    start_once();
    i_draw_textf(570, 445, 0xFFAA00, "%.1fFPS", 59.9);
    i_draw_textf(30, 430, 0xFFFFFF, "HI SCORE･･･%dpts", 123456);
    long before = mallocs;
    int rasterised = i_text_rasterised();
    for (auto _ : state) {
        i_draw_textf(570, 445, 0xFFAA00, "%.1fFPS", 59.9);
        i_draw_textf(30, 430, 0xFFFFFF, "HI SCORE･･･%dpts", 123456);
    }
    report(state, before, rasterised);
}
BENCHMARK(BM_StatusLinesWarm);

// A whole line of help text in the edged help font.
void BM_HelpLineWarm(benchmark::State& state)
{
    start_once();
    i_draw_font_text(8, 385, 0xFFFFFF, help_font, 0, HELP_LINE);
    long before = mallocs;
    int rasterised = i_text_rasterised();
    for (auto _ : state)
        i_draw_font_text(8, 385, 0xFFFFFF, help_font, 0, HELP_LINE);
    report(state, before, rasterised);
}
BENCHMARK(BM_HelpLineWarm);

// The same line with a new colour every time: each draw misses the cache and renders it.
void BM_HelpLineCold(benchmark::State& state)
{
    start_once();
    int color = 0;
    long before = mallocs;
    int rasterised = i_text_rasterised();
    for (auto _ : state)
        i_draw_font_text(8, 385, (color++) & 0xFFFFFF, help_font, 0, HELP_LINE);
    report(state, before, rasterised);
}
BENCHMARK(BM_HelpLineCold);

}  // namespace
