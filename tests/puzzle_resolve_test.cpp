// The rule step: falling and refilling, groups, clears and pay, chains, BOOST, the step counter, Escape.
#include "puzzle_support.h"

#include <gtest/gtest.h>

#include <random>

// Nine colours, no two neighbours alike: (column + 3 x row) mod 9.
static const BoardPicture NINE_COLOR_STILL = {
    "012345", "345678", "678012", "012345", "345678", "678012",
    "012345", "345678", "678012", "012345", "345678", "678012"};

// Each test starts from the same dealt game with play_frame at 100, so a check can tell a step
// that advanced (101) from one that held or only animated (100).
class Resolve : public ::testing::Test {
protected:
    void SetUp() override
    {
        // This comes first because setting up a live game resets play_frame to 0 and time_limit to
        // 3600, which would undo the values below.
        start_live_game(2024);
        play_frame = 100;
        time_limit = 100000;  // time never runs out here unless a test says so
    }
};

// One game frame as the loop runs it, with no keys down.
static void frame(void)
{
    release_all_key_counters();
    live_game_frame();
}

// Runs frames until `done` holds; false if it never did within `limit` frames.
template <typename Done>
static bool run_frames_until(Done done, int limit = 5000)
{
    // The condition is tested before each frame, so one that already holds runs no frame, and once
    // more at the end for the last frame.
    for (int i = 0; i < limit; i++) {
        if (done())
            return true;
        frame();
    }
    return done();
}

// Counts from breaking, which keeps the colours of the cleared pieces, because the board no longer
// shows them after the step.
static int cleared_cells(void)
{
    int count = 0;
    for (int c = 0; c < BOARD_COLUMNS; c++)
        for (int r = 0; r < BOARD_ROWS; r++)
            count += breaking[c][r] != COLOR_EMPTY;
    return count;
}

static void clear_breaking(void)
{
    for (int c = 0; c < BOARD_COLUMNS; c++)
        for (int r = 0; r < BOARD_ROWS; r++)
            breaking[c][r] = COLOR_EMPTY;
}

TEST_F(Resolve, GroupsOfFourOrMoreClearInAnyShapeButOnlyThroughSides)
{
    struct Case {
        const char* name;
        BoardPicture picture;
        int cleared;
    };
    const Case cases[] = {
        {"three in a row", {"000---", "------", "------", "------", "------", "------",
                            "------", "------", "------", "------", "------", "------"}, 0},
        {"four in a column", {"------", "------", "------", "------", "------", "------",
                              "------", "------", "5-----", "5-----", "5-----", "5-----"}, 4},
        {"L of four", {"------", "------", "------", "------", "-6----", "-6----",
                       "-66---", "------", "------", "------", "------", "------"}, 4},
        {"square", {"------", "------", "------", "------", "------", "------",
                    "------", "------", "------", "------", "----77", "----77"}, 4},
        {"U whose arms meet at the bottom", {"------", "------", "8-8---", "8-8---", "888---", "------",
                                             "------", "------", "------", "------", "------", "------"}, 7},
        {"corners only", {"00----", "--00--", "----00", "--00--", "00----", "------",
                          "------", "------", "------", "------", "------", "------"}, 0},
        {"two threes touching at a corner", {"000---", "---000", "------", "------", "------", "------",
                                             "------", "------", "------", "------", "------", "------"}, 0},
    };
    for (const Case& c : cases) {
        // An animation still running would turn the next step into an animation frame, and a combo
        // above 0 would raise the pay, so both are reset for each picture.
        clear_wait = 0;
        combo = 0;
        score = 0;
        clear_breaking();
        set_board(c.picture);
        resolve_board();
        EXPECT_EQ(cleared_cells(), c.cleared) << c.name;
        // At combo 0 a cleared cell pays 10, so the U of seven gives 70; a clear also starts 60
        // frames of animation.
        EXPECT_EQ(score, c.cleared * 10) << c.name;
        EXPECT_EQ(clear_wait, c.cleared ? 60 : 0) << c.name;
    }
}

// The U forces two labels to merge. Going down the columns, its right arm in column 2 gets a label
// of its own and meets the left arm's label only at row 4. Labels and sizes can still be read
// after the step although the seven cells have cleared.
TEST_F(Resolve, AUShapeCarriesOneLabelOfItsFullSize)
{
    set_board({"------", "------", "8-8---", "8-8---", "888---", "------",
               "------", "------", "------", "------", "------", "------"});
    resolve_board();
    int label = board[0][2].group;
    for (auto [c, r] : {std::pair{0, 2}, {0, 3}, {0, 4}, {1, 4}, {2, 4}, {2, 3}, {2, 2}})
        EXPECT_EQ(board[c][r].group, label) << c << "," << r;
    EXPECT_EQ(group_size[label], 7);
}

// Each pair of 0s must keep size 2: the empty cells between them join neither the pairs nor each
// other, although their colours are equal.
TEST_F(Resolve, GroupsThatMeetOnlyAtAnEmptyCellStaySeparate)
{
    // Column 2 is empty in rows 0 and 1; the step drops one piece in, row 1 stays empty.
    set_board({"--..--", "00..00", "------", "------", "------", "------",
               "------", "------", "------", "------", "------", "------"});
    resolve_board();
    ASSERT_EQ(board[2][1].color, COLOR_EMPTY);
    ASSERT_EQ(board[3][1].color, COLOR_EMPTY);
    EXPECT_NE(board[0][1].group, board[4][1].group);
    EXPECT_EQ(group_size[board[0][1].group], 2);
    EXPECT_EQ(group_size[board[4][1].group], 2);
    EXPECT_NE(board[2][1].group, board[3][1].group);  // every empty cell has a label of its own
    EXPECT_EQ(group_size[board[2][1].group], 1);
    // Links compare colours only: the two empty cells link to each other.
    EXPECT_EQ(board[2][1].links & (LINK_RIGHT | LINK_LEFT), LINK_RIGHT);
    EXPECT_EQ(board[3][1].links & (LINK_RIGHT | LINK_LEFT), LINK_LEFT);
    EXPECT_EQ(board[0][1].links, LINK_RIGHT);
    EXPECT_EQ(play_frame, 100);  // not full: the step stands still
}

// The labelling as the rules describe it, merging by a rewrite of the whole board.
struct Labels {
    int group[BOARD_CELLS];
    int links[BOARD_CELLS];
    // Labels handed out, including those later merged away; a merge does not lower it.
    int count;
    // Indexed by label, not by cell; a label that lost its cells in a merge has size 0.
    int size[BOARD_CELLS];
};

// Walks the columns from left to right and each one downwards, so the neighbours to the left and
// above already have labels when a cell looks at them.
static Labels literal_labels(const int colors[BOARD_CELLS])
{
    Labels l{};
    for (int i = 0; i < BOARD_CELLS; i++)
        l.group[i] = -1;
    for (int c = 0; c < BOARD_COLUMNS; c++) {
        for (int r = 0; r < BOARD_ROWS; r++) {
            int i = c * BOARD_ROWS + r;
            int color = colors[i];
            bool left = c > 0 && color != -1 && colors[i - 12] == color;
            // The test of r keeps a top cell from looking at the bottom of the previous column:
            // cell 12 is column 1 row 0, but cell 11 is column 0 row 11.
            bool up = r > 0 && color != -1 && colors[i - 1] == color;
            if (left && up) {
                l.group[i] = l.group[i - 1];
                int from = l.group[i - 12];
                // The upper label wins and every cell with the left one is renamed; the choice
                // matters because labels are compared by number. If both are already the same, as
                // at the last cell of a square, nothing changes.
                for (int j = 0; j < BOARD_CELLS; j++)
                    if (l.group[j] == from)
                        l.group[j] = l.group[i - 1];
            } else if (left) {
                l.group[i] = l.group[i - 12];
            } else if (up) {
                l.group[i] = l.group[i - 1];
            } else {
                l.group[i] = l.count++;
            }
            // The bits are 1 up, 2 right, 4 down and 8 left. Empty cells are not excluded here, so
            // two of them link although their labels differ.
            l.links[i] = (r > 0 && colors[i - 1] == color) * 1 + (c < 5 && colors[i + 12] == color) * 2 +
                         (r < 11 && colors[i + 1] == color) * 4 + (c > 0 && colors[i - 12] == color) * 8;
        }
    }
    for (int i = 0; i < BOARD_CELLS; i++)
        l.size[l.group[i]]++;
    return l;
}

// Compares exact label numbers, not just which cells belong together, and all 72 sizes, so a label
// that was merged away must read 0.
static void expect_labels(const Labels& want, const char* what)
{
    EXPECT_EQ(group_count, want.count) << what;
    for (int i = 0; i < BOARD_CELLS; i++) {
        const Cell& cell = board[i / BOARD_ROWS][i % BOARD_ROWS];
        ASSERT_EQ(cell.group, want.group[i]) << what << " cell " << i;
        ASSERT_EQ(cell.links, want.links[i]) << what << " cell " << i;
        ASSERT_EQ(group_size[i], want.size[i]) << what << " label " << i;
    }
}

TEST_F(Resolve, LabelsLinksAndSizesAreThoseOfTheLiteralWalk)
{
    std::mt19937 pick(7);
    for (int round = 0; round < 400; round++) {
        int colors[BOARD_CELLS];
        unsigned palette = 2 + round % 3;  // few colours: big groups and many merges
        bool with_empty_cells = round % 4 == 0;
        for (int& color : colors)
            color = with_empty_cells && pick() % 6 == 0 ? COLOR_EMPTY : static_cast<int>(pick() % palette);
        for (int i = 0; i < BOARD_CELLS; i++)
            board[i / BOARD_ROWS][i % BOARD_ROWS].color = colors[i];
        // Without this, an animation started by the previous round's clear would take up the step.
        clear_wait = 0;
        boost_gauge = 0;  // no BOOST deal after the labelling
        clear_breaking();
        bool full = !board_has_empty_cell();
        resolve_board();
        // The labels belong to the board after the fall and before the clear.
        for (int i = 0; i < BOARD_CELLS; i++) {
            // A cleared piece's colour is in breaking and no longer on the board, so the two are
            // combined to regain the board that was labelled.
            int cleared = breaking[i / BOARD_ROWS][i % BOARD_ROWS];
            colors[i] = cleared != COLOR_EMPTY ? cleared : board[i / BOARD_ROWS][i % BOARD_ROWS].color;
        }
        expect_labels(literal_labels(colors), full ? "full board" : "after a fall");
        // With no hole before the step and no clear in it, the colours are unchanged, so a second
        // step must give the same labels.
        if (full && clear_wait == 0) {
            resolve_board();  // the same still board once more
            expect_labels(literal_labels(colors), "same board again");
        }
    }
}

TEST_F(Resolve, TheAnimationLeavesEveryCellUnlabelledAndUnlinked)
{
    set_board(NINE_COLOR_STILL);
    // This step gives the cells labels; without it the animation step would have nothing to wipe.
    resolve_board();
    clear_wait = 30;
    resolve_board();
    for (int c = 0; c < BOARD_COLUMNS; c++) {
        for (int r = 0; r < BOARD_ROWS; r++) {
            EXPECT_EQ(board[c][r].group, -1);
            EXPECT_EQ(board[c][r].links, 0);
        }
    }
    EXPECT_EQ(group_count, 0);
    EXPECT_EQ(play_frame, 101);  // only the first step advanced
}

// The table fits a gap that halves, rounded down, at each step: 12, 6, 3, 1, 0 takes four steps
// and 7, 3, 1, 0 takes three. play_frame moves only on the step that fills the last hole, which
// ends the loop.
TEST_F(Resolve, AStackOfEmptyCellsClosesInLogSteps)
{
    const int steps_for[13] = {0, 1, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 4};
    for (int k = 1; k <= 12; k++) {
        BoardPicture picture = filler_board();
        for (int r = BOARD_ROWS - k; r < BOARD_ROWS; r++)
            picture[r][2] = '.';
        set_board(picture);
        combo = 2;
        boost_gauge = 500;
        clear_wait = 0;
        play_frame = 100;
        int steps = 0, full_step = 0;
        while (play_frame == 100 && steps < 20) {
            full_step = resolve_board();
            steps++;
            // The last step may end the chain or clear a group the refills made, so combo and
            // gauge are checked only on the steps before it.
            if (play_frame == 100) {
                EXPECT_EQ(combo, 2) << "k " << k;
                EXPECT_EQ(boost_gauge, 500) << "k " << k;
                EXPECT_EQ(full_step, 0) << "k " << k;
            }
        }
        EXPECT_EQ(steps, steps_for[k]) << "k " << k;
        EXPECT_EQ(full_step, 1) << "k " << k;  // the full-board step, on which Escape may pause
    }
}

// The holes are at column 1 row 5, column 4 row 11 and column 0 row 11. Column 0 therefore takes
// the first draw, column 4 the second and column 1 the third, and each new piece lands in row 0.
TEST_F(Resolve, RefillsDrawBottomRowFirstThenLeftColumnFirst)
{
    for (int boost = 0; boost <= 1; boost++) {
        BoardPicture picture = filler_board();
        picture[5][1] = '.';
        picture[11][4] = '.';
        picture[11][0] = '.';
        set_board(picture);
        boost_active = boost;
        // Below 1800, so BOOST does not start in the first round, and well above 0, so it does not
        // end in the second.
        boost_gauge = 1000;
        clear_wait = 0;
        seed_random(31337);
        resolve_board();
        seed_random(31337);
        int top = boost ? TOP_BOOST_COLOR : TOP_COLOR;
        int first = random_up_to(top), second = random_up_to(top), third = random_up_to(top);
        EXPECT_EQ(board[0][0].color, first) << "boost " << boost;
        EXPECT_EQ(board[4][0].color, second) << "boost " << boost;
        EXPECT_EQ(board[1][0].color, third) << "boost " << boost;
        EXPECT_EQ(play_frame, 101) << "a single empty cell does not hold the step";
        play_frame = 100;
    }
}

// Column 0 drops by one, which brings its three 5s to rows 9 to 11, the lowest beside the 5 in
// column 1. Fall, refill and clear all happen in one call.
TEST_F(Resolve, AFilledCellCompletesAGroupThatClearsInTheSameStep)
{
    set_board({"------", "------", "------", "------", "------", "------",
               "------", "------", "5-----", "5-----", "5-----", ".5----"});
    resolve_board();
    EXPECT_EQ(cleared_cells(), 4);
    EXPECT_EQ(score, 40);
    EXPECT_EQ(play_frame, 101);
}

// Outside BOOST the rows fit 10 + 8c points, 15 + 10c time and 10 + 25c gauge per cell, with c the
// combo before the step. Five cells at c = 1 give 5 x 18 = 90, 5 x 25 = 125 and 5 x 35 = 175. In
// BOOST a cell pays 30 points at c = 0 and 50 at c = 2.
TEST_F(Resolve, PayDependsOnTheComboTheStepBeganWithAndOnBoost)
{
    const BoardPicture four_and_five = {"0000--", "------", "55555-", "------", "------", "------",
                                        "------", "------", "------", "------", "------", "------"};
    const BoardPicture five = {"------", "------", "55555-", "------", "------", "------",
                               "------", "------", "------", "------", "------", "------"};
    const BoardPicture four = {"0000--", "------", "------", "------", "------", "------",
                               "------", "------", "------", "------", "------", "------"};
    struct Case {
        const char* name;
        const BoardPicture* picture;
        int combo, boost;
        int score, time, gauge;  // changes over the step
    };
    const Case cases[] = {
        {"4 + 5 at c = 0", &four_and_five, 0, 0, 90, 135, 90},
        {"5 at c = 1", &five, 1, 0, 90, 125, 175},
        {"4 at c = 3", &four, 3, 0, 4 * 34, 4 * 45, 4 * 85},
        {"4 in BOOST at c = 0", &four, 0, 1, 120, 1, -1},  // no pay in time or gauge, one drain step
        {"5 in BOOST at c = 2", &five, 2, 1, 250, 1, -1},
    };
    for (const Case& c : cases) {
        set_board(*c.picture);
        clear_wait = 0;
        score = 1000;
        time_limit = 5000;
        boost_gauge = 1000;
        boost_active = c.boost;
        combo = c.combo;
        resolve_board();
        EXPECT_EQ(score - 1000, c.score) << c.name;
        EXPECT_EQ(time_limit - 5000, c.time) << c.name;
        EXPECT_EQ(boost_gauge - 1000, c.gauge) << c.name;
        EXPECT_EQ(combo, c.combo + 1) << c.name << ": several groups are one link of the chain";
        EXPECT_EQ(cleared_this_step, 1) << c.name;
    }
}

TEST_F(Resolve, AFallThatJoinsAGroupContinuesTheChainAndAStillBoardEndsIt)
{
    // Column 0's four 7s clear; the 5 above them falls onto the bottom row beside three more 5s.
    set_board({"------", "------", "------", "------", "------", "------",
               "------", "5-----", "7-----", "75----", "75----", "75----"});
    resolve_board();
    EXPECT_EQ(combo, 1);
    EXPECT_EQ(score, 40);
    ASSERT_TRUE(run_frames_until([] { return score > 40; }));
    EXPECT_EQ(combo, 2);
    EXPECT_EQ(score, 40 + 4 * 18);  // the second clear is paid at c = 1
    // Both conditions are needed: when the animation ends, the cleared cells still have to be
    // filled.
    ASSERT_TRUE(run_frames_until([] { return clear_wait == 0 && !board_has_empty_cell(); }));
    int before = play_frame;
    ASSERT_TRUE(run_frames_until([&] { return play_frame > before; }));
    EXPECT_EQ(combo, 0);
}

TEST_F(Resolve, ABoardThatStaysStillIsStillSeenWhenATurnMakesAGroup)
{
    set_board({"------", "------", "------", "------", "------", "--0---",
               "00----", "--0---", "------", "------", "------", "------"});
    // Two steps on an unchanged board come first, so the checks below show that a turn is noticed
    // after a standstill.
    resolve_board();
    resolve_board();
    EXPECT_EQ(combo, 0);
    // The cursor marks the lower right cell of the block it turns, here columns 2 to 3 and rows 5
    // to 6.
    cursor_col = 3;
    cursor_row = 6;
    turn_clockwise();  // the 0 at the top-left goes to the top-right: still no group
    resolve_board();
    EXPECT_EQ(cleared_cells(), 0);
    turn_clockwise();
    turn_clockwise();
    turn_clockwise();  // back where it was
    resolve_board();
    EXPECT_EQ(cleared_cells(), 0);
    // The 0 moves from row 5 to row 6 of column 2, where it joins the pair on its left and the 0
    // in row 7: four cells.
    turn_counter_clockwise();  // the 0 comes down between the pair and the one below
    resolve_board();
    EXPECT_EQ(cleared_cells(), 4);
}

// BOOST starts with the gauge cut to 1800 and drains one in the same step, hence 1799. Another
// 1799 steps bring it to 0 and one more takes it below, which ends BOOST: 1 + 1799 + 1 = 1801.
TEST_F(Resolve, BoostWithoutAChainLasts1801DrainStepsAndRestoresTheBoard)
{
    set_board(NINE_COLOR_STILL);
    boost_gauge = 1801;
    seed_random(99);
    resolve_board();
    EXPECT_EQ(boost_active, 1);
    EXPECT_EQ(boost_gauge, 1799);
    seed_random(99);
    for (int c = 0; c < BOARD_COLUMNS; c++) {
        for (int r = 0; r < BOARD_ROWS; r++) {
            EXPECT_EQ(saved_colors[c * BOARD_ROWS + r], NINE_COLOR_STILL[r][c] - '0');
            EXPECT_EQ(board[c][r].color, random_up_to(TOP_BOOST_COLOR));
        }
    }
    // The dealt board could hold groups, and a chain would keep BOOST running past its gauge and
    // spoil the count.
    set_board(filler_board());  // a five-colour deal that holds no group
    int time_left = time_limit - play_frame;
    int drain_steps = 1;
    while (boost_active == 1 && drain_steps < 5000) {
        frame();
        drain_steps++;
        ASSERT_EQ(time_limit - play_frame, time_left);
    }
    EXPECT_EQ(drain_steps, 1801);
    EXPECT_EQ(boost_gauge, 0);
    EXPECT_EQ(board_picture(), NINE_COLOR_STILL);
}

TEST_F(Resolve, BoostOutlastsItsGaugeWhileAChainRuns)
{
    set_board(NINE_COLOR_STILL);
    // BOOST is switched on by hand below, so the colours it restores at its end must be stored by
    // hand too.
    for (int c = 0; c < BOARD_COLUMNS; c++)
        for (int r = 0; r < BOARD_ROWS; r++)
            saved_colors[c * BOARD_ROWS + r] = board[c][r].color;
    set_board({"------", "------", "------", "------", "------", "------",
               "------", "------", "------", "------", "------", "0000--"});
    boost_active = 1;
    boost_gauge = 3;
    int lowest = boost_gauge;
    int time_left = time_limit - play_frame;
    resolve_board();
    EXPECT_EQ(score, 120);
    EXPECT_EQ(boost_gauge, 2);
    while (boost_active == 1 && play_frame < 5000) {
        frame();
        // The frame that ends BOOST sets the gauge back to 0, so only frames still in BOOST are
        // looked at.
        if (boost_active == 1) {
            lowest = std::min(lowest, boost_gauge);
            EXPECT_TRUE(boost_gauge >= 0 || combo > 0) << "below 0 only while the chain runs";
        }
    }
    EXPECT_LT(lowest, -50);  // the 60 animation frames alone drain 60
    EXPECT_EQ(boost_active, 0);
    EXPECT_EQ(boost_gauge, 0);
    EXPECT_EQ(combo, 0);
    EXPECT_EQ(board_picture(), NINE_COLOR_STILL);
    EXPECT_EQ(time_limit - play_frame, time_left);
}

TEST_F(Resolve, AGaugePast1800MidChainWaitsForTheChainToEnd)
{
    set_board({"------", "------", "------", "------", "------", "------",
               "------", "------", "------", "------", "------", "0000--"});
    boost_gauge = 1790;
    combo = 1;
    resolve_board();
    // Four cells at c = 1 bring the gauge to 1930, past 1800, but the chain is still running.
    EXPECT_EQ(boost_gauge, 1790 + 4 * 35);
    EXPECT_EQ(boost_active, 0);
    EXPECT_EQ(combo, 2);

    set_board(NINE_COLOR_STILL);  // the next full board clears nothing: the chain is over
    clear_wait = 0;
    resolve_board();
    EXPECT_EQ(combo, 0);
    EXPECT_EQ(boost_active, 1);
    // The surplus is lost: 1930 is cut to 1800 and the same step drains one.
    EXPECT_EQ(boost_gauge, 1799);
}

// The gauge must pass 1800, not just reach it.
TEST_F(Resolve, TheGaugeAtExactly1800DoesNotStartBoost)
{
    set_board(NINE_COLOR_STILL);
    boost_gauge = 1800;
    resolve_board();
    EXPECT_EQ(boost_active, 0);
    EXPECT_EQ(boost_gauge, 1800);
}

TEST_F(Resolve, EscapeOpensThePauseOnlyOnFullBoardSteps)
{
    // Two stacked holes take two steps to close, so one is left after the single frame run here. A
    // lone hole would be filled at once and count as a full board.
    BoardPicture two_stacked_empty = filler_board();
    two_stacked_empty[10][3] = '.';
    two_stacked_empty[11][3] = '.';
    struct Case {
        const char* name;
        const BoardPicture* picture;
        int clear_wait;
        int scene_after;
    };
    const BoardPicture still = NINE_COLOR_STILL;
    const Case cases[] = {
        {"animation frame", &still, 20, SCENE_PLAY},
        {"pieces still falling", &two_stacked_empty, 0, SCENE_PLAY},
        {"full board", &still, 0, SCENE_PAUSE},
    };
    for (const Case& c : cases) {
        for (int escape_counter : {1, 2}) {  // pressed, then held
            set_board(*c.picture);
            clear_wait = c.clear_wait;
            countdown = 0;
            scene = SCENE_PLAY;
            // Written straight into the counter because frame() would release the key. Only the
            // value 1 counts as a press, so a held key does not open the pause.
            key_hold[KEY_ESCAPE] = escape_counter;
            live_game_frame();
            EXPECT_EQ(scene, escape_counter == 1 ? c.scene_after : SCENE_PLAY) << c.name << " " << escape_counter;
        }
    }
}
