// The board and per-game state, and the set-up of a live game or a playback.
#include "puzzle/game.h"

// Stub until the rules land.
Cell board[BOARD_COLUMNS][BOARD_ROWS];
int replay_mode;
int pause_return;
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
int replay_hold[REPLAY_KEY_COUNT];

void new_live_game(void) {}
void new_replay_game(void) {}
