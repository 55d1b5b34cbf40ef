// Setting up a live game and a playback: the dealt board, the start values, what a replay keeps.
#include "puzzle_support.h"

#include <gtest/gtest.h>

// The colours a seed deals: 72 draws of 0..8, in board order.
static std::vector<int> dealt_colors(int seed)
{
    seed_random(seed);
    std::vector<int> colors;
    for (int i = 0; i < BOARD_CELLS; i++)
        colors.push_back(random_up_to(TOP_COLOR));
    return colors;
}

static std::vector<int> board_colors(void)
{
    std::vector<int> colors;
    for (int c = 0; c < BOARD_COLUMNS; c++)
        for (int r = 0; r < BOARD_ROWS; r++)
            colors.push_back(board[c][r].color);
    return colors;
}

TEST(Setup, LiveGameDealsTheClockSeedInBoardOrder)
{
    null_set_clock(123456789);
    new_live_game(i_clock_ms());
    EXPECT_EQ(game_seed, 123456789);
    EXPECT_EQ(board_colors(), dealt_colors(123456789));
    // The first draw lands top-left, the 12th at the bottom of column 0, the 13th on top of column 1.
    seed_random(123456789);
    EXPECT_EQ(board[0][0].color, random_up_to(TOP_COLOR));
    for (int i = 1; i < 11; i++)
        random_up_to(TOP_COLOR);
    EXPECT_EQ(board[0][11].color, random_up_to(TOP_COLOR));
    EXPECT_EQ(board[1][0].color, random_up_to(TOP_COLOR));
}

TEST(Setup, ReplayOfTheSameSeedDealsTheSameBoard)
{
    null_set_clock(987654);
    new_live_game(i_clock_ms());
    std::vector<int> live = board_colors();
    for (int i = 0; i < 500; i++)  // whatever was drawn in between
        random_up_to(20);
    start_playback(input_log, game_seed);
    EXPECT_EQ(board_colors(), live);
    for (int color : live) {  // always full, always from the nine colours
        EXPECT_GE(color, 0);
        EXPECT_LE(color, TOP_COLOR);
    }
}

// A game in full swing, for a setup to reset.
static void leave_a_game_behind(void)
{
    score = 999;
    combo = 3;
    time_limit = 7000;
    play_frame = 5000;
    boost_gauge = 1200;
    boost_active = 1;
    clear_wait = 12;
    countdown = 0;
    cursor_col = 1;
    cursor_row = 11;
    breaking[2][3] = 4;
}

TEST(Setup, StartValuesOfBothKinds)
{
    void (*const setups[])(void) = {[] { new_live_game(i_clock_ms()); }, restart_playback};
    for (auto setup : setups) {
        leave_a_game_behind();
        setup();
        EXPECT_EQ(countdown, 180);
        EXPECT_EQ(clear_wait, 0);
        EXPECT_EQ(score, 0);
        EXPECT_EQ(combo, 0);
        EXPECT_EQ(time_limit, 3600);
        EXPECT_EQ(play_frame, 0);
        EXPECT_EQ(boost_gauge, 0);
        EXPECT_EQ(boost_active, 0);
        EXPECT_EQ(cursor_col, 3);
        EXPECT_EQ(cursor_row, 6);
        for (int c = 0; c < BOARD_COLUMNS; c++)
            for (int r = 0; r < BOARD_ROWS; r++)
                EXPECT_EQ(breaking[c][r], COLOR_EMPTY);
    }
}

// The playback keeps its own copy of the replay: a live game that clears memory's log, or a
// restart, still plays the replay as it was given.
TEST(Setup, LiveClearsTheLogAndThePlaybackKeepsItsOwnReplay)
{
    null_set_clock(42);
    new_live_game(i_clock_ms());
    input_log[100] = LOG_UP | LOG_Z;
    input_log[35999] = LOG_X;
    game_seed = 777;
    score = 4321;  // as a replay file would load it

    start_playback(input_log, game_seed);
    EXPECT_EQ(game_seed, 777);
    EXPECT_EQ(input_log[100], LOG_UP | LOG_Z);
    EXPECT_EQ(input_log[35999], LOG_X);
    EXPECT_EQ(score, 0);
    EXPECT_EQ(board_colors(), dealt_colors(777));

    new_live_game(i_clock_ms());
    EXPECT_EQ(input_log[100], 0);
    EXPECT_EQ(input_log[35999], 0);
    restart_playback();
    EXPECT_EQ(board_colors(), dealt_colors(777));
    countdown = 0;
    set_board(filler_board());
    play_frame = 99;  // a step on a full board that clears nothing: entry 100 acts
    playback_step(0, 0, nullptr);
    EXPECT_EQ(play_frame, 100);
    EXPECT_EQ(playback_keys, LOG_UP | LOG_Z);
}

TEST(Setup, StartingGroupsClearOnTheFirstStepAtComboZero)
{
    null_set_clock(1);
    new_live_game(i_clock_ms());
    countdown = 0;
    i_set_drawing(0);
    set_board({"7777--", "------", "------", "------", "------", "------",
               "------", "------", "------", "------", "------", "------"});
    resolve_board();
    EXPECT_EQ(score, 4 * 10);
    EXPECT_EQ(combo, 1);
    EXPECT_EQ(clear_wait, 60);
}
