// "replay1.dat" to "replay3.dat", and any other replay file: a game's input log, seed and score.
#pragma once

// The layout: the 36000-byte input log, then the seed and the score as little-endian int32.
enum { REPLAY_SEED_OFFSET = 36000, REPLAY_SCORE_OFFSET = REPLAY_SEED_OFFSET + 4, REPLAY_FILE_BYTES = REPLAY_SCORE_OFFSET + 4 };
// Room for a slot file's bare name ("replay1.dat").
enum { REPLAY_NAME_BYTES = 32 };

// Writes input_log, game_seed and score to the slot's file (1..REPLAY_SLOTS),
// atomically, so the replay that was there survives a failed write. Returns 0, or -1 when the
// replay was not written (a bad slot, or the file could not be saved).
int write_replay_file(int slot);
// Reads the slot's file (1..3) into input_log, game_seed and
// score, as far as it goes; a missing or empty file, or anything there that is not a regular
// file, leaves memory as it is. Returns the bytes taken (at least 1), or -1 when the slot holds
// no replay (it then shows as empty).
int read_replay_file(int slot);

// Whether each slot holds a replay file, as last seen: looked at by check_replay_slots, kept up
// to date by every read and write of a slot, so the menus never touch the disk to draw.
// Once the save folder and the score file are read: each slot's score in
// replay_scores becomes its replay's (the file's stored score, or what re-enacting it reaches when
// that is more and the score file disagreed), so a missing or stale score file never lets a
// worse game replace a better one unasked.
void check_replay_slots(void);
// 1 when slot (1..3) holds a replay, else 0.
int replay_slot_filled(int slot);
// The bare name of the slot's file (1..3), "replay1.dat" for slot 1, for whoever lists the save
// folder. Returns 0, or -1 for a bad slot (name empty).
int replay_file_name(int slot, char* name, int size);

// The same read from any path (the replay tool, the tests), with the file's real size in `size`
// (may be nullptr). Returns the number of bytes taken (at most REPLAY_FILE_BYTES; a longer file's
// excess is not read), or FILE_CANNOT_OPEN or FILE_NOT_REGULAR (file_io.h; memory unchanged).
int read_replay_path(const char* path, long long* size);
// The same read for the history's figures, leaving memory's log, seed and score alone: `log`
// points at the file's log (INPUT_LOG_FRAMES entries, zero past a short file's end; valid until
// the next read) and `seed` gets its seed (0 when it holds none). Returns as read_replay_path.
int read_replay_log(const char* path, const unsigned char** log, int* seed);
// The same write to any path (the golden-replay maker, the tests). Returns 0 or -1.
int write_replay_path(const char* path);

// The bytes of a replay file, `count` of them (a short file gives the log as far as it goes and
// the values it holds whole), into input_log, game_seed and score.
void decode_replay(const unsigned char* bytes, int count);
// input_log, game_seed and score as the REPLAY_FILE_BYTES of a replay file.
void encode_replay(unsigned char* bytes);
