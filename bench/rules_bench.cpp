// Speed of the puzzle rules: one rule step on a full board with and without a clear, and whole
// games re-enacted from the golden replays with drawing off.
#include "puzzle_bot.h"
#include "puzzle_golden.h"

#include "platform/i_system.h"
#include "platform/i_video.h"
#include "platform/null/i_null.h"
#include "puzzle/random.h"
#include "puzzle/controls.h"
#include "puzzle/resolve.h"

#include "allocation_count.h"

#include <benchmark/benchmark.h>

namespace {

// A dealt board in play, past the countdown, that holds nothing to clear.
void deal_still_board(void)
{
    i_set_drawing(0);
    for (int seed = 1;; seed++) {
        null_set_clock(seed);
        new_live_game(i_clock_ms());
        countdown = 0;
        time_limit = 1 << 30;
        resolve_board();
        if (clear_wait == 0)
            return;
    }
}

// A corner where neither turn makes a group, so turning there and back keeps the board still.
void put_cursor_on_a_quiet_corner(void)
{
    for (cursor_col = 1; cursor_col <= 5; cursor_col++)
        for (cursor_row = 1; cursor_row <= 11; cursor_row++)
            if (!bot_turn_clears(cursor_col, cursor_row, true) && !bot_turn_clears(cursor_col, cursor_row, false))
                return;
}

// The usual step: the board has not changed since the last one.
void BM_FullBoardStepStill(benchmark::State& state)
{
    deal_still_board();
    long before = mallocs;
    for (auto _ : state) {
        resolve_board();
        benchmark::DoNotOptimize(play_frame);
    }
    report_mallocs(state, before, "allocations");
    if (clear_wait != 0)
        state.SkipWithError("the board cleared");
}
BENCHMARK(BM_FullBoardStepStill);

// A step after a turn: the whole board is labelled and linked again (the turn is included).
void BM_FullBoardStepAfterATurn(benchmark::State& state)
{
    deal_still_board();
    put_cursor_on_a_quiet_corner();
    bool clockwise = true;
    long before = mallocs;
    for (auto _ : state) {
        if (clockwise)
            turn_clockwise();
        else
            turn_counter_clockwise();
        clockwise = !clockwise;
        resolve_board();
        benchmark::DoNotOptimize(play_frame);
    }
    report_mallocs(state, before, "allocations");
    if (clear_wait != 0)
        state.SkipWithError("the board cleared");
}
BENCHMARK(BM_FullBoardStepAfterATurn);

// The colours that clear_step_board puts back before every clearing step: a dealt board with a
// row of four of colour 0 laid over its bottom row.
int clearing_colors[BOARD_COLUMNS][BOARD_ROWS];

void make_clearing_board(void)
{
    deal_still_board();
    for (int c = 0; c < 4; c++)
        board[c][BOARD_ROWS - 1].color = 0;
    for (int c = 0; c < BOARD_COLUMNS; c++)
        for (int r = 0; r < BOARD_ROWS; r++)
            clearing_colors[c][r] = board[c][r].color;
}

void restore_clearing_board(void)
{
    for (int c = 0; c < BOARD_COLUMNS; c++)
        for (int r = 0; r < BOARD_ROWS; r++)
            board[c][r].color = clearing_colors[c][r];
    clear_wait = 0;
    combo = 0;
}

// A step that clears: labelling, the clear and its pay (putting the colours back is included).
void BM_ClearingStep(benchmark::State& state)
{
    make_clearing_board();
    long before = mallocs;
    for (auto _ : state) {
        restore_clearing_board();
        resolve_board();
        benchmark::DoNotOptimize(score);
    }
    report_mallocs(state, before, "allocations");
    if (clear_wait != CLEAR_ANIMATION_FRAMES)
        state.SkipWithError("the board did not clear");
}
BENCHMARK(BM_ClearingStep);

// Putting the colours back alone, to subtract from the clearing step.
void BM_ClearingStepRestoreOnly(benchmark::State& state)
{
    make_clearing_board();
    for (auto _ : state) {
        restore_clearing_board();
        benchmark::DoNotOptimize(board);
    }
}
BENCHMARK(BM_ClearingStepRestoreOnly);

// A whole game re-enacted from its replay: setup, countdown, play, "TIME UP" and the wait,
// through the frame on which Z is accepted.
void BM_WholeGame(benchmark::State& state, const char* name)
{
    static GoldenReplay replay;
    if (!read_golden_replay(std::string(VIREEL_SOURCE_DIR) + "/tests/golden/" + name + ".replay", replay)) {
        state.SkipWithError("no golden replay");
        return;
    }
    int frames = 0;
    long before = mallocs;
    for (auto _ : state) {
        frames = reenact_golden_replay(replay, [](int) {});
        benchmark::DoNotOptimize(score);
    }
    report_mallocs(state, before, "allocations");
    state.counters["frames"] = frames;
    state.counters["frame_rate"] = benchmark::Counter(frames, benchmark::Counter::kIsIterationInvariantRate);
    i_set_drawing(1);
}
BENCHMARK_CAPTURE(BM_WholeGame, wander_game, "wander_game")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_WholeGame, boost_game, "boost_game")->Unit(benchmark::kMicrosecond);

}  // namespace
