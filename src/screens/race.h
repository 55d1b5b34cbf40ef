// Racing a ghost: a live game on a past game's seed, the past game's frames beside it, and who won.
#pragma once

#include "platform/keys.h"

enum { RACE_KEY = KEY_R };  // "R: race it" in the history and the replay selection

extern int race_running;  // 1 from a race's start until the title shows again
extern int race_frame;    // the ghost's frame beside the live frame drawn last

// Called by the frame loop after each pass's screen: back on the title, no race runs.
void race_pass(void);

// Called by the history browser, the replay selection and start-up once input_log and game_seed
// hold the replay to race (its file read): records the ghost, then deals a live game on its seed
// and starts it as a race. Returns 0, or -1 when the replay never ends (nothing starts).
int race_loaded_replay(void);
// The same for a replay file at `path`; -1 when it cannot be read either (said on stderr).
int race_replay_file(const char* path);
// Called by the browser's link: a race from frame `from` of the replay at `path`: the replay is
// taken over there (a practice) and its ghost goes on beside it from the same frame. Returns as
// race_replay_file.
int race_replay_file_from(const char* path, int from);

// Called by the live game's frame around its rule frame while a race runs (nothing otherwise):
// the ghost's picture of the same frame made before, its panel drawn after.
void race_before_frame(void);
void race_after_frame(void);

// The result screen's line of a race ("you won by 1200"); returns 0 (and writes nothing) for any
// other game.
int race_result_line(char* out, int size);
