// Re-enacting a replay file headless, frame by frame, exactly as the replay scene plays it.
#pragma once

// No recorded game gets anywhere near this many frames (the log holds 36000 steps); a playback
// still running here is reported as one that never ends.
enum { REPLAY_FRAME_CAP = 360000 };
// The cap the commands apply: REPLAY_FRAME_CAP, lowered by tests to reach that report quickly.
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

// Called by every command before it plays a file: the log, the seed and the score start from
// zero, as after start-up, so a short file never inherits what an earlier file left in memory;
// then the file is read the way the replay selection reads a slot. Returns 0, or -1 with a
// reason in `why` when the path is not a regular file or cannot be read.
int load_replay(const char* path, ReplayFile* file, const char** why);

// Called after load_replay: the replay selection's set-up for playback.
void start_replay(void);

// Called once per frame after start_replay: one playback frame, rules only, with Z held
// pressed and every other key up. Returns 1 once the playback has ended, that is on the frame
// on which "TIME UP" accepts Z, else 0.
int play_replay_frame(void);

// Called by verify and the fuzz target: plays frames until the playback ends. Returns the
// number of frames, or -1 when it was still running after `frame_cap` frames.
int play_replay_to_end(int frame_cap);

// Called after every frame by the fuzz target and the long run: the first rule of a sane game
// that is broken (colours -1..8, cursor_col 1..5, cursor_row 1..11), or nullptr.
const char* broken_game_invariant(void);

// Called by `info` after load_replay: the count of log entries that hold key presses (bits
// 0..5), and the last such entry in `last_entry` (-1 when none).
int log_entries_with_presses(int* last_entry);
