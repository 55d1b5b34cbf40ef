// The board, the state of the game being played or replayed, and the two routines that set one up.
#pragma once

enum { BOARD_COLUMNS = 6, BOARD_ROWS = 12, BOARD_CELLS = BOARD_COLUMNS * BOARD_ROWS };
enum { COLOR_EMPTY = -1, TOP_COLOR = 8, TOP_BOOST_COLOR = 4 };
enum { LINK_UP = 1, LINK_RIGHT = 2, LINK_DOWN = 4, LINK_LEFT = 8 };
enum { INPUT_LOG_FRAMES = 36000 };
// The game's one time base: every rule counts frames, and a second is this many of them.
constexpr int FRAMES_PER_SECOND = 60;
enum { COUNTDOWN_FRAMES = 3 * FRAMES_PER_SECOND, START_TIME_LIMIT = 60 * FRAMES_PER_SECOND };
enum { START_CURSOR_COL = 3, START_CURSOR_ROW = 6 };
// The cursor sits on a corner inside the field: columns 1..5, rows 1..11.
enum { CURSOR_MIN = 1, CURSOR_MAX_COL = BOARD_COLUMNS - 1, CURSOR_MAX_ROW = BOARD_ROWS - 1 };

struct Cell {
    int color;  // 0..8, or COLOR_EMPTY
    int group;  // label of its same-colour group in the current resolution step
    int links;  // LINK_* bits: which neighbours share its colour
};

// The field, column by column; board[c][r] is column c (0 left), row r (0 top).
// Board order is this layout's order: flat index c * 12 + r.
extern Cell board[BOARD_COLUMNS][BOARD_ROWS];

extern int countdown;      // start countdown frames left
extern int clear_wait;     // clear animation frames left
extern int score;
extern int combo;          // consecutive clearing steps
extern int time_limit;     // the play_frame after which time is up
extern int play_frame;     // steps of play so far; indexes input_log
extern int boost_gauge;
extern int boost_active;
extern int cursor_col;     // 1..5: corner between columns cursor_col - 1 and cursor_col
extern int cursor_row;     // 1..11
extern int breaking[BOARD_COLUMNS][BOARD_ROWS];  // colour being cleared in a cell, -1 for none
extern int game_seed;       // the live game's seed; a replay file's once read
extern unsigned char input_log[INPUT_LOG_FRAMES];  // the live game's record; a replay file's log once read

// Whether input_log holds every step of play of the game so far, so its replay plays it whole: a
// longer game is kept as no replay, in no history and sent nowhere.
inline bool game_fits_log(void) { return play_frame < INPUT_LOG_FRAMES; }

// The part of the state a picture of the game shows (every value the play field's drawing
// reads), kept and put back whole: a ghost's record of a game is made of these.
struct ShownState {
    int countdown, clear_wait, score, combo, time_limit, play_frame;
    int boost_gauge, boost_active, cursor_col, cursor_row;
    signed char color[BOARD_CELLS];     // board order
    signed char links[BOARD_CELLS];
    signed char breaking[BOARD_CELLS];
};
// The shown part of the game's state, into `state` (the ghost's record keeps one a drawing point).
void keep_shown_state(ShownState* state);
// For a picture of another game (the ghost's panel): the game's state shows `state` until the
// live game's own, kept before, is put back. Cells' group labels are never touched.
void show_state(const ShownState& state);

// With `seed` (the clock, the day's seed, a raced game's): seeds the generator, clears the
// log, deals the board and resets the game state.
void new_live_game(int seed);
// Whenever a playback (puzzle/playback.h) starts or restarts: seeds the generator
// with `seed`, deals the same board and resets the game state for playback. Memory's log and
// game_seed, which only a live game and a replay file write, are not touched.
void new_playback_game(int seed);
