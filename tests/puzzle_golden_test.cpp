// The golden replays re-enacted frame by frame against their recorded traces: any change to the
// generator, the rules or the order of a frame shows up as the first line that differs.
#include "puzzle_golden.h"

#include <gtest/gtest.h>

#include <fstream>
#include <vector>

// Reads each golden replay and its trace from the source tree, then lets the playback run while a
// callback formats the global game state into one text line per frame. That line is compared with
// the trace line of the same frame; the frame count and the final score are compared once the
// playback has ended. A second test sets the globals by hand and pins down the line format itself,
// so it needs no files.
static std::string golden_path(const std::string& name) { return std::string(VIREEL_SOURCE_DIR) + "/tests/golden/" + name; }

static std::vector<std::string> read_lines(const std::string& path)
{
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

TEST(Golden, EveryReplayFollowsItsTraceToTheFrameZLeaves)
{
    for (const char* name : GOLDEN_NAMES) {
        static GoldenReplay replay;
        ASSERT_TRUE(read_golden_replay(golden_path(std::string(name) + ".replay"), replay)) << name;
        std::vector<std::string> expected = read_lines(golden_path(std::string(name) + ".trace"));
        // A trace that can't be opened yields no lines, so it stops the test here, before any
        // frame is played.
        ASSERT_GT(expected.size(), 3900u) << name;

        char line[TRACE_LINE_MAX];
        size_t mismatches = 0;
        int frames = reenact_golden_replay(replay, [&](int frame) {
            format_trace_line(line, sizeof line, frame);
            // Frames count from 1, so frame 1 is checked against expected[0].
            size_t i = static_cast<size_t>(frame - 1);
            // The increment is reached only when the lines differ, so every mismatch is counted
            // but just the first is printed. Frames beyond the trace are skipped here and show up
            // in the length check below.
            if (i < expected.size() && expected[i] != line && mismatches++ == 0)
                ADD_FAILURE() << name << ": first difference on frame " << frame << "\n  expected " << expected[i]
                              << "\n  got      " << line;
        });
        EXPECT_EQ(mismatches, 0u) << name;
        EXPECT_EQ(static_cast<size_t>(frames), expected.size()) << name << ": Z accepted on another frame";
        EXPECT_EQ(score, stored_score(replay)) << name << ": the playback earns what the live game earned";
    }
}

TEST(TraceLine, KeysInOrderBoardInBoardOrderAndNoOverflow)
{
    for (int c = 0; c < BOARD_COLUMNS; c++)
        for (int r = 0; r < BOARD_ROWS; r++)
            board[c][r].color = (c + r) % 9;
    // Breaks the regular pattern at two cells: column 0 starts "0." instead of "01", and column 1
    // starts with 8 instead of 1, so swapped columns and rows would show.
    board[0][1].color = COLOR_EMPTY;
    board[1][0].color = 8;
    countdown = 0;
    play_frame = 12;
    time_limit = 3700;
    score = 120;
    combo = 2;
    boost_gauge = -3;
    boost_active = 1;
    clear_wait = 59;
    cursor_col = 5;
    cursor_row = 11;
    std::string board_text;
    for (int c = 0; c < BOARD_COLUMNS; c++)
        for (int r = 0; r < BOARD_ROWS; r++)
            board_text += board[c][r].color < 0 ? '.' : static_cast<char>('0' + board[c][r].color);
    EXPECT_EQ(board_text.substr(0, 14), "0.234567801282");  // column 0, then column 1 from its top
    std::string want = "{\"frame\":7,\"countdown\":0,\"play_frame\":12,\"time_limit\":3700,\"score\":120,\"combo\":2,"
                       "\"boost_gauge\":-3,\"boost_active\":1,\"clear_wait\":59,\"cursor_col\":5,\"cursor_row\":11,"
                       "\"board\":\"" + board_text + "\"}";
    char line[TRACE_LINE_MAX];
    EXPECT_EQ(format_trace_line(line, sizeof line, 7), static_cast<int>(want.size()));
    EXPECT_EQ(std::string(line), want);

    char small[40];
    EXPECT_EQ(format_trace_line(small, sizeof small, 7), -1);
    EXPECT_EQ(std::strlen(small), sizeof small - 1) << "cut short, still terminated";
}
