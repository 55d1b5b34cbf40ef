// Racing a ghost: a live game on a past game's seed, the past game's frames beside it, and who won.
#pragma once

#include "platform/keys.h"

enum { RACE_KEY = KEY_R };  // "R: race it" in the history and the replay selection

extern int race_running;  // 1 from a race's start until the title shows again

// After each pass's screen: back on the title, no race runs.
void race_pass(void);

// Once input_log and game_seed
// hold the replay to race (its file read): records the ghost, then deals a live game on its seed
// and starts it as a race. Returns 0, or -1 when the replay never ends (nothing starts).
int race_loaded_replay(void);
// The same for a replay file at `path`; -1 when it cannot be read either (said on stderr).
int race_replay_file(const char* path);
// For the browser's link: a race from frame `from` of the replay at `path`: the replay is
// taken over there (a practice) and its ghost goes on beside it from the same frame. Returns as
// race_replay_file.
int race_replay_file_from(const char* path, int from);

// Around a live game's rule frame while a race runs (nothing otherwise):
// the ghost's picture of the same frame made before, its panel drawn after.
void race_before_frame(void);
void race_after_frame(void);

// Racing one of today's games from the title, while a server is set: R today's #1, B the
// player's own best of the day (Left, as ever, plays the day's game, racing nobody). A race is
// never the day's ranked game.
enum { DAILY_GHOST_NONE = 0, DAILY_GHOST_TOP = 1, DAILY_GHOST_MINE = 2 };
enum { RACE_TOP_KEY = KEY_R, RACE_MINE_KEY = KEY_B, RACE_NOTE_MAX = 128 };
// The title's line of a ghost asked for (fetching, or why there is none): written only by the
// ghost fetch (shell/ghost_fetch.h), cleared here when one is asked for.
extern char race_note[RACE_NOTE_MAX];
// 1 once today's board was seen to hold a game (asked for each time the title shows): the
// daily's way in then offers the races beside the day's game. Written only by the ghost fetch.
extern int daily_board_has_games;
// Every frame of the title, after the daily entry: while the menu shows (`menu_shown`)
// and a server is set, draws the note of a ghost asked for and reads RACE_TOP_KEY and
// RACE_MINE_KEY (the keys are offered in the daily's hint).
void race_entry_frame(int menu_shown);
// The DAILY_GHOST_* asked for since the last call, once.
int take_daily_ghost_request(void);

// The result screen's line of a race ("you won by 1200"); returns 0 (and writes nothing) for any
// other game.
int race_result_line(char* out, int size);
