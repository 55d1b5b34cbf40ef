// "replay1.dat" to "replay3.dat": a game's input log, seed and score.
#pragma once

enum { REPLAY_FILE_BYTES = 36008 };

// Called by the result screen: writes input_log, game_seed and score to the slot's file (1..3),
// atomically, so the replay that was there survives a failed write.
void write_replay_file(int slot);
// Called by the replay selection: reads the slot's file (1..3) into input_log, game_seed and
// score, as far as it goes; a missing file leaves memory as it is.
void read_replay_file(int slot);
// The same read from any path (the replay tool). Returns the number of bytes taken (at most
// REPLAY_FILE_BYTES; a longer file's excess is not read), or -1 when it could not be opened
// (memory unchanged).
int read_replay_path(const char* path);
