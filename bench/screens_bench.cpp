// Speed and allocations of one whole frame of each screen with the real assets: the field, the
// intro, the menus, help, and the screens of our own with their plates.
#include "test_support.h"

#include "puzzle/game.h"
#include "screens/help.h"
#include "screens/play_field.h"
#include "screens/replay_select.h"
#include "screens/result.h"
#include "screens/title.h"
#include "shell/settings_screen.h"

#include "allocation_count.h"

#include <benchmark/benchmark.h>

namespace {

// Started once for all benchmarks, in a scratch folder so nothing lands in the repository.
void start_once(void)
{
    static bool started = false;
    if (started)
        return;
    enter_scratch_dir();
    game_start();
    started = true;
}

void no_keys(void)
{
    for (int& k : key_hold)
        k = 0;
}

// Times `frame` on a cleared screen. One frame runs first, so that the text cache already
// holds its strings; the counter shows what the frames after it allocate (it should be 0).
void time_frames(benchmark::State& state, void (*frame)(void))
{
    start_once();
    no_keys();
    i_clear_screen();
    frame();
    long before = mallocs;
    for (auto _ : state) {
        i_clear_screen();
        frame();
        benchmark::DoNotOptimize(i_screen_pixels());
    }
    report_mallocs(state, before, "allocs_per_frame");
}

// A full board of linked pieces, a running chain and BOOST with its banner: the most a field
// frame draws.
void busiest_field_frame(void)
{
    for (int c = 0; c < BOARD_COLUMNS; c++)
        for (int r = 0; r < BOARD_ROWS; r++)
            board[c][r] = Cell{(c + r) % 9, 0, (c * 5 + r) % 16};
    cursor_col = START_CURSOR_COL;
    cursor_row = START_CURSOR_ROW;
    boost_active = 1;
    boost_gauge = 1790;
    combo = 3;
    score = 123456;
    time_limit = START_TIME_LIMIT;
    play_frame = 1000;
    draw_play_field();
}
void BM_PlayFieldFrame(benchmark::State& state) { time_frames(state, busiest_field_frame); }
BENCHMARK(BM_PlayFieldFrame);

// Frame 50 of the intro: the tumbling picture, the shaking picture half faded in.
void intro_frame(void)
{
    title_frame = 49;
    title_screen();
}
void BM_TitleIntroFrame(benchmark::State& state) { time_frames(state, intro_frame); }
BENCHMARK(BM_TitleIntroFrame);

void menu_frame(void)
{
    title_frame = 1000;
    scene = SCENE_TITLE;
    title_screen();
}
void BM_TitleMenuFrame(benchmark::State& state) { time_frames(state, menu_frame); }
BENCHMARK(BM_TitleMenuFrame);

// A complete first page: three full lines of text, the scaled picture, the marker.
void help_frame(void)
{
    help_page = 0;
    help_tick = 299;
    help_screen();
}
void BM_HelpPageFrame(benchmark::State& state) { time_frames(state, help_frame); }
BENCHMARK(BM_HelpPageFrame);

void result_frame(void)
{
    play_frame = 3720;
    result_screen();
}
void BM_ResultFrame(benchmark::State& state) { time_frames(state, result_frame); }
BENCHMARK(BM_ResultFrame);

void BM_ReplaySelectFrame(benchmark::State& state) { time_frames(state, replay_select_screen); }
BENCHMARK(BM_ReplaySelectFrame);

// The screens of our own: the dimmed picture, the plate, the heading, the hint bar, the rows.
void settings_frame(void)
{
    scene = SCENE_SETTINGS;
    settings_choice = 0;
    settings_screen();
}
void BM_SettingsFrame(benchmark::State& state) { time_frames(state, settings_frame); }
BENCHMARK(BM_SettingsFrame);

void BM_KeyListFrame(benchmark::State& state) { time_frames(state, key_list_screen); }
BENCHMARK(BM_KeyListFrame);

void controls_page_frame(void)
{
    help_page = HELP_PAGE_COUNT;
    help_screen();
}
void BM_ControlsPageFrame(benchmark::State& state) { time_frames(state, controls_page_frame); }
BENCHMARK(BM_ControlsPageFrame);

}  // namespace
