// Shared by the puzzle tests: boards written as rows of text, and game frames driven by hand.
#pragma once

#include "platform/i_system.h"
#include "platform/i_video.h"
#include "platform/null/i_null.h"
#include "puzzle/random.h"
#include "puzzle/clear.h"
#include "puzzle/clock.h"
#include "puzzle/controls.h"
#include "puzzle/game.h"
#include "puzzle/playback.h"
#include "puzzle/resolve.h"
#include "puzzle/trace.h"
#include "screens/playback_screen.h"
#include "shell/shell.h"

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

// A board picture: 12 rows of 6 characters, row 0 (the top) first. '0'..'8' is a colour, '.' an
// empty cell, and '-' a filler piece that joins nothing: even columns alternate 1 and 2 down the
// column, odd columns 3 and 4, so side neighbours always differ and a column that falls keeps
// differing from its neighbours. Pictures draw their groups in 0, 5, 6, 7 and 8.
using BoardPicture = std::vector<std::string>;

inline int filler_color(int c, int r) { return (c % 2 == 0 ? 1 : 3) + r % 2; }

inline void set_board(const BoardPicture& rows)
{
    for (int r = 0; r < BOARD_ROWS; r++) {
        for (int c = 0; c < BOARD_COLUMNS; c++) {
            char ch = rows[r][c];
            board[c][r].color = ch == '.' ? COLOR_EMPTY : ch == '-' ? filler_color(c, r) : ch - '0';
        }
    }
}

// The board as a picture ('-' is never produced: every piece shows its colour).
inline BoardPicture board_picture(void)
{
    BoardPicture rows(BOARD_ROWS, std::string(BOARD_COLUMNS, '.'));
    for (int r = 0; r < BOARD_ROWS; r++)
        for (int c = 0; c < BOARD_COLUMNS; c++)
            if (board[c][r].color != COLOR_EMPTY)
                rows[r][c] = static_cast<char>('0' + board[c][r].color);
    return rows;
}

// A board of fillers only: full, and nothing on it can clear.
inline BoardPicture filler_board(void) { return BoardPicture(BOARD_ROWS, "------"); }

inline bool board_has_empty_cell(void)
{
    for (int c = 0; c < BOARD_COLUMNS; c++)
        for (int r = 0; r < BOARD_ROWS; r++)
            if (board[c][r].color == COLOR_EMPTY)
                return true;
    return false;
}

inline void release_all_key_counters(void)
{
    for (int& k : key_hold)
        k = 0;
}

// Key counters for one more frame, as the loop counts them: the listed keys are down this frame.
inline void hold_keys_for_frame(std::initializer_list<int> codes)
{
    unsigned char keys[KEY_COUNT] = {};
    for (int code : codes)
        keys[code] = 1;
    update_key_hold(keys);
}

// A live game from `seed`, past its countdown, every key up, drawing off, in the play scene.
inline void start_live_game(int seed)
{
    i_set_drawing(0);
    release_all_key_counters();
    null_set_clock(seed);
    new_live_game(i_clock_ms());
    countdown = 0;
    scene = SCENE_PLAY;
}

// One pass of the replay scene, the way the game runs it, with a live frame's keys: only Escape
// and Z reach the playback (the arrows, Tab and Space are the theatre's transport keys, which a
// viewer leaves alone here).
inline void replay_scene_pass(const unsigned char live_keys[KEY_COUNT])
{
    unsigned char keys[KEY_COUNT] = {};
    keys[KEY_ESCAPE] = live_keys[KEY_ESCAPE];
    keys[KEY_Z] = live_keys[KEY_Z];
    update_key_hold(keys);
    replay_scene_frame();
}

// The state a trace line shows, for comparing two games frame by frame.
inline std::string trace_line(int frame)
{
    char line[TRACE_LINE_MAX];
    format_trace_line(line, sizeof line, frame);
    return line;
}
