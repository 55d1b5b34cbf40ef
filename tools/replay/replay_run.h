// Loading a replay file for the replay tool's commands, and what they check of a playback.
#pragma once

// The frame cap the commands apply: PLAYBACK_FRAME_CAP (puzzle/playback.h), lowered by tests to
// reach the report of a playback that never ends quickly.
extern int replay_frame_cap;

// What a replay file held when it was loaded.
struct ReplayFile {
    long long size;  // the file's real size on disk
    int bytes;       // bytes taken from it (at most REPLAY_FILE_BYTES)
    int has_seed;    // 1 when the file was long enough to hold the seed
    int has_score;   // 1 when it was long enough to hold the stored score
    int seed;
    int stored_score;
};

// Before a file is played: the log, the seed and the score start from
// zero, as after start-up, so a short file never inherits what an earlier file left in memory;
// then the file is read the way the replay selection reads a slot, and its playback is started
// (start_playback). Returns 0, or -1 with a reason in `why` when the path is not a regular file
// or cannot be read.
int load_replay(const char* path, ReplayFile* file, const char** why);

// Called after every frame by the fuzz target and the long run: the first rule of a sane game
// that is broken (colours -1..8, cursor_col 1..5, cursor_row 1..11), or nullptr.
const char* broken_game_invariant(void);

// After load_replay: the count of log entries that hold key presses (bits
// 0..5), and the last such entry in `last_entry` (-1 when none).
int log_entries_with_presses(int* last_entry);
