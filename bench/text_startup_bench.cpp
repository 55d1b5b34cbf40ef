// Start-up cost of text: the text renderer started, the game's fonts made and the title
// screen's texts drawn once (all cache misses), first in a fresh process, then again and again.
#include "test_support.h"

#include "platform/i_text.h"
#include "screens/font_table.h"

#include <benchmark/benchmark.h>

namespace {

void start_text_and_draw_title(void)
{
    i_text_init();
    int fonts[GAME_FONT_COUNT];
    for (int i = 0; i < GAME_FONT_COUNT; i++)
        fonts[i] = i_make_font(game_font_rows[i].face, game_font_rows[i].size, game_font_rows[i].thickness,
                               game_font_rows[i].font_type);
    i_draw_font_text(0, 0, 0xFFFFFF, fonts[2], 0, "Vireel");
    i_draw_text(560, 10, 0xFFFFFF, "Ver 1.0");
    const char* items[] = {"Game Start", "Replay", "Help", "Exit"};
    for (int i = 0; i < 4; i++)
        i_draw_font_text(200, 250 + 40 * i, 0xFFFFFF, fonts[i == 0 ? 0 : 1], 0, items[i]);
    i_draw_textf(30, 430, 0xFFFFFF, "HI SCORE･･･%dpts", 123456);
    i_draw_textf(570, 445, 0xFFAA00, "%.1fFPS", 59.9);
}

// The first start in the process: whatever the text code loads once is loaded here.
void BM_TextFirstStart(benchmark::State& state)
{
    i_video_init();
    for (auto _ : state)
        start_text_and_draw_title();
}
BENCHMARK(BM_TextFirstStart)->Iterations(1)->Unit(benchmark::kMillisecond);

// Later starts: the text renderer shut down and started again.
void BM_TextRestart(benchmark::State& state)
{
    for (auto _ : state) {
        i_text_shutdown();
        start_text_and_draw_title();
    }
}
BENCHMARK(BM_TextRestart)->Unit(benchmark::kMillisecond);

}  // namespace
