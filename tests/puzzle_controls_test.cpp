// The cursor, the quarter turns and the input log, live and in playback.
#include "puzzle_support.h"

#include "puzzle/clear.h"

#include <gtest/gtest.h>

// The corner's four cells as "TL TR BL BR" colour characters ('.' empty).
static std::string corner_cells(int col, int row)
{
    BoardPicture p = board_picture();
    return {p[row - 1][col - 1], p[row - 1][col], p[row][col - 1], p[row][col]};
}

// Distinct colours around the start corner (columns 2 and 3, rows 5 and 6).
static const BoardPicture FOUR_AROUND_START = {
    "------", "------", "------", "------", "------", "--34--",
    "--56--", "------", "------", "------", "------", "------"};

class Controls : public ::testing::Test {
protected:
    void SetUp() override
    {
        start_live_game(11);
        set_board(FOUR_AROUND_START);
        play_frame = 1;
    }
};

TEST_F(Controls, MovesStopAtTheEdgesAndEveryPressIsRecorded)
{
    struct Case {
        int col, row, key, col_after, row_after, bit;
    };
    const Case cases[] = {
        {3, 6, KEY_UP, 3, 5, LOG_UP},         {3, 1, KEY_UP, 3, 1, LOG_UP},
        {3, 6, KEY_DOWN, 3, 7, LOG_DOWN},     {3, 11, KEY_DOWN, 3, 11, LOG_DOWN},
        {3, 6, KEY_LEFT, 2, 6, LOG_LEFT},     {1, 6, KEY_LEFT, 1, 6, LOG_LEFT},
        {3, 6, KEY_RIGHT, 4, 6, LOG_RIGHT},   {5, 6, KEY_RIGHT, 5, 6, LOG_RIGHT},
    };
    for (const Case& c : cases) {
        play_frame++;  // a frame of its own step
        release_all_key_counters();
        cursor_col = c.col;
        cursor_row = c.row;
        key_hold[c.key] = 1;
        live_controls(pressed_log_bits());
        EXPECT_EQ(cursor_col, c.col_after) << "from " << c.col << "," << c.row << " key " << c.key;
        EXPECT_EQ(cursor_row, c.row_after) << "from " << c.col << "," << c.row << " key " << c.key;
        EXPECT_EQ(input_log[play_frame], c.bit);
    }
}

TEST_F(Controls, QuarterTurnsBothWaysAndTogether)
{
    struct Case {
        std::initializer_list<int> keys;
        const char* after;  // TL TR BL BR
        int bits;
    };
    const Case cases[] = {
        {{KEY_Z}, "5364", LOG_Z},
        {{KEY_X}, "4635", LOG_X},
        {{KEY_Z, KEY_X}, "3456", LOG_Z | LOG_X},  // one undoes the other
    };
    for (const Case& c : cases) {
        set_board(FOUR_AROUND_START);
        play_frame++;
        release_all_key_counters();
        for (int key : c.keys)
            key_hold[key] = 1;
        live_controls(pressed_log_bits());
        EXPECT_EQ(corner_cells(3, 6), c.after);
        EXPECT_EQ(input_log[play_frame], c.bits);
    }
}

TEST_F(Controls, EmptyCellsTurnLikePieces)
{
    board[2][5].color = COLOR_EMPTY;
    key_hold[KEY_Z] = 1;
    live_controls(pressed_log_bits());
    EXPECT_EQ(corner_cells(3, 6), "5.64");
}

TEST_F(Controls, AHeldKeyActsOnceOnlyOnItsFirstFrame)
{
    for (int frame = 0; frame < 4; frame++) {
        hold_keys_for_frame({KEY_DOWN, KEY_Z});
        play_frame = 10 + frame;
        live_controls(pressed_log_bits());
    }
    EXPECT_EQ(cursor_row, 7);
    EXPECT_EQ(input_log[10], LOG_DOWN | LOG_Z);
    EXPECT_EQ(input_log[11], 0);
    EXPECT_EQ(input_log[13], 0);
}

TEST_F(Controls, ATurnPressedWithAMoveTurnsTheNewCornerLiveAndInPlayback)
{
    // Right then Z: the turn happens at column 4, leaving the start corner untouched.
    set_board({"------", "------", "------", "------", "------", "--345-",
               "--567-", "------", "------", "------", "------", "------"});
    BoardPicture before = board_picture();
    key_hold[KEY_RIGHT] = 1;
    key_hold[KEY_Z] = 1;
    live_controls(pressed_log_bits());
    BoardPicture live_after = board_picture();
    EXPECT_EQ(cursor_col, 4);
    EXPECT_EQ(corner_cells(4, 6), "6475");
    EXPECT_EQ(input_log[1], LOG_RIGHT | LOG_Z);

    set_board(before);
    cursor_col = 3;
    release_all_key_counters();
    forget_waiting_presses();
    replay_controls(input_log);
    EXPECT_EQ(board_picture(), live_after);
    EXPECT_EQ(cursor_col, 4);
}

TEST_F(Controls, AfterTimeUpKeysActOnlyWhileAChainRuns)
{
    play_frame = 3601;
    time_limit = 3600;
    key_hold[KEY_UP] = 1;
    key_hold[KEY_Z] = 1;

    combo = 0;
    live_controls(pressed_log_bits());
    EXPECT_EQ(cursor_row, 6);
    EXPECT_EQ(corner_cells(3, 6), "3456");
    EXPECT_EQ(input_log[3601], 0);

    combo = 2;
    live_controls(pressed_log_bits());
    EXPECT_EQ(cursor_row, 5);
    EXPECT_EQ(input_log[3601], LOG_UP | LOG_Z);

    // At exactly the limit time is not up yet.
    combo = 0;
    play_frame = 3600;
    live_controls(pressed_log_bits());
    EXPECT_EQ(input_log[3600], LOG_UP | LOG_Z);
}

TEST_F(Controls, AfterTimeUpPlaybackDecodesNothing)
{
    play_frame = 3601;
    time_limit = 3600;
    combo = 0;
    input_log[3601] = LOG_DOWN;
    EXPECT_EQ(replay_controls(input_log), 0);
    EXPECT_EQ(cursor_row, 6);
    combo = 1;  // a chain started in time: the entry is still whole
    EXPECT_EQ(replay_controls(input_log), LOG_DOWN);
    EXPECT_EQ(cursor_row, 7);
}

// While pieces fall a step lasts several frames, and playback performs the step's entry on the
// first of them; presses on the later frames act, and are logged, on the next step's first frame.
TEST_F(Controls, PressesOnLaterFramesOfAStepWaitForTheNextStep)
{
    play_frame = 20;
    BoardPicture before_turn = board_picture();
    std::string corner = corner_cells(3, 4);
    hold_keys_for_frame({KEY_UP});
    live_controls(pressed_log_bits());
    EXPECT_EQ(cursor_row, 5);  // the step's first frame acts at once
    hold_keys_for_frame({});
    live_controls(pressed_log_bits());
    hold_keys_for_frame({KEY_Z});
    live_controls(pressed_log_bits());
    hold_keys_for_frame({KEY_UP});
    live_controls(pressed_log_bits());
    EXPECT_EQ(cursor_row, 5);
    EXPECT_EQ(board_picture(), before_turn) << "no turn yet";
    EXPECT_EQ(input_log[20], LOG_UP);

    play_frame = 21;
    hold_keys_for_frame({});
    live_controls(pressed_log_bits());
    EXPECT_EQ(input_log[21], LOG_UP | LOG_Z);
    EXPECT_EQ(cursor_row, 4);  // Up, then Z at the new corner, in the usual order
    EXPECT_EQ(corner_cells(3, 4), std::string({corner[2], corner[0], corner[3], corner[1]}));
}

TEST_F(Controls, WaitingPressesAreDroppedByTimeUpAClearOrANewGame)
{
    play_frame = 30;
    live_controls(pressed_log_bits());
    hold_keys_for_frame({KEY_DOWN});
    live_controls(pressed_log_bits());  // a later frame of step 30: Down waits
    time_limit = 30;
    play_frame = 31;  // time is up, no chain: the controls are locked and forget it
    hold_keys_for_frame({});
    live_controls(pressed_log_bits());
    time_limit = 1000;
    play_frame = 32;
    live_controls(pressed_log_bits());
    EXPECT_EQ(cursor_row, 6);
    EXPECT_EQ(input_log[32], 0);

    play_frame = 35;
    live_controls(pressed_log_bits());
    hold_keys_for_frame({KEY_DOWN});
    live_controls(pressed_log_bits());
    clear_wait = 60;  // the next step clears: the animation comes between
    clear_animation_step();
    clear_wait = 0;
    play_frame = 37;
    hold_keys_for_frame({});
    live_controls(pressed_log_bits());
    EXPECT_EQ(cursor_row, 6);
    EXPECT_EQ(input_log[37], 0);

    play_frame = 40;
    live_controls(pressed_log_bits());
    hold_keys_for_frame({KEY_DOWN});
    live_controls(pressed_log_bits());
    start_live_game(11);
    play_frame = 40;  // the new game's first controls frame
    hold_keys_for_frame({});
    live_controls(pressed_log_bits());
    EXPECT_EQ(cursor_row, 6);
    EXPECT_EQ(input_log[40], 0);
}

TEST_F(Controls, NothingIsRecordedFromEntry36000On)
{
    std::vector<unsigned char> log_before(input_log, input_log + INPUT_LOG_FRAMES);
    time_limit = 100000;  // a long game, time not up
    for (int frame : {36000, 36001, 50000}) {
        play_frame = frame;
        release_all_key_counters();
        key_hold[KEY_DOWN] = 1;
        live_controls(pressed_log_bits());
    }
    EXPECT_EQ(cursor_row, 9);  // the presses still act
    EXPECT_EQ(std::vector<unsigned char>(input_log, input_log + INPUT_LOG_FRAMES), log_before);

    play_frame = 35999;
    live_controls(pressed_log_bits());
    EXPECT_EQ(input_log[35999], LOG_DOWN);
}

// A playback performs each entry's keys on the first frame of its step; a step decoded again
// while pieces fall reads the next six bits (nothing, for what the recorder wrote), so stray high
// bits of a file act then as Up and Right; past the log nothing acts. The log is never changed.
TEST_F(Controls, PlaybackDecodesEachEntryOncePerStepAndLeavesTheLogAlone)
{
    input_log[10] = LOG_UP;
    input_log[11] = LOG_UP;  // in two entries in a row: it acts on both
    input_log[12] = 0;
    input_log[13] = LOG_UP | LOG_X;
    input_log[20] = LOG_DOWN | LOG_Z;
    input_log[30] = 0xC0;  // never written by the recorder
    std::vector<unsigned char> log_before(input_log, input_log + INPUT_LOG_FRAMES);
    struct Step {
        int play_frame;
        int performed;
        int cursor_col, cursor_row;
    };
    const Step steps[] = {
        {10, LOG_UP, 3, 5},
        {11, LOG_UP, 3, 4},
        {12, 0, 3, 4},
        {13, LOG_UP | LOG_X, 3, 3},
        {20, LOG_DOWN | LOG_Z, 3, 4},
        {20, 0, 3, 4},  // the same step again: nothing left
        {30, 0, 3, 4},
        {30, LOG_UP | LOG_RIGHT, 4, 3},
        {30, 0, 4, 3},
        {36000, 0, 4, 3},
        {2000000000, 0, 4, 3},
    };
    time_limit = 2100000000;
    for (const Step& s : steps) {
        play_frame = s.play_frame;
        EXPECT_EQ(replay_controls(input_log), s.performed) << "step " << s.play_frame;
        EXPECT_EQ(cursor_col, s.cursor_col) << "step " << s.play_frame;
        EXPECT_EQ(cursor_row, s.cursor_row) << "step " << s.play_frame;
    }
    EXPECT_EQ(std::vector<unsigned char>(input_log, input_log + INPUT_LOG_FRAMES), log_before);

    forget_waiting_presses();  // a new set-up decodes the entry afresh
    play_frame = 20;
    EXPECT_EQ(replay_controls(input_log), LOG_DOWN | LOG_Z);
}
