// The board and per-game state, and the set-up of a live game or a playback.
#include "puzzle/game.h"

#include "puzzle/random.h"
#include "puzzle/controls.h"

#include <cstring>

Cell board[BOARD_COLUMNS][BOARD_ROWS];
int countdown;
int clear_wait;
int score;
int combo;
int time_limit;
int play_frame;
int boost_gauge;
int boost_active;
int cursor_col;
int cursor_row;
int breaking[BOARD_COLUMNS][BOARD_ROWS];
int game_seed;
unsigned char input_log[INPUT_LOG_FRAMES];

// 72 draws of 0..8 in board order; a replay makes the very same draws from the same seed.
static void deal_board(void)
{
    for (int c = 0; c < BOARD_COLUMNS; c++) {
        for (int r = 0; r < BOARD_ROWS; r++) {
            board[c][r].color = random_up_to(TOP_COLOR);
            breaking[c][r] = COLOR_EMPTY;
        }
    }
}

// The start values both kinds of game share.
static void reset_game_state(void)
{
    countdown = COUNTDOWN_FRAMES;
    clear_wait = 0;
    score = 0;
    combo = 0;
    time_limit = START_TIME_LIMIT;
    play_frame = 0;
    boost_gauge = 0;
    boost_active = 0;
    cursor_col = START_CURSOR_COL;
    cursor_row = START_CURSOR_ROW;
}

void new_live_game(int seed)
{
    game_seed = seed;
    std::memset(input_log, 0, sizeof input_log);
    seed_random(game_seed);
    deal_board();
    reset_game_state();
    forget_waiting_presses();
}

void new_playback_game(int seed)
{
    seed_random(seed);
    deal_board();
    reset_game_state();
    forget_waiting_presses();
}

void keep_shown_state(ShownState* state)
{
    *state = ShownState{countdown, clear_wait, score,        combo,        time_limit, play_frame,
                        boost_gauge, boost_active, cursor_col, cursor_row, {},          {},
                        {}};
    for (int c = 0; c < BOARD_COLUMNS; c++) {
        for (int r = 0; r < BOARD_ROWS; r++) {
            int cell = c * BOARD_ROWS + r;
            state->color[cell] = static_cast<signed char>(board[c][r].color);
            state->links[cell] = static_cast<signed char>(board[c][r].links);
            state->breaking[cell] = static_cast<signed char>(breaking[c][r]);
        }
    }
}

void show_state(const ShownState& state)
{
    countdown = state.countdown;
    clear_wait = state.clear_wait;
    score = state.score;
    combo = state.combo;
    time_limit = state.time_limit;
    play_frame = state.play_frame;
    boost_gauge = state.boost_gauge;
    boost_active = state.boost_active;
    cursor_col = state.cursor_col;
    cursor_row = state.cursor_row;
    for (int c = 0; c < BOARD_COLUMNS; c++) {
        for (int r = 0; r < BOARD_ROWS; r++) {
            int cell = c * BOARD_ROWS + r;
            board[c][r].color = state.color[cell];
            board[c][r].links = state.links[cell];
            breaking[c][r] = state.breaking[cell];
        }
    }
}
