// The commands of vireel-replay that need the rules alone: each prints its results and returns the program's exit status.
#pragma once

#include <cstdio>

// Exit statuses: everything checked and sound; a replay that does not verify (or another
// failure of the work itself); a file that cannot be read, or a command line that makes no sense.
enum { REPLAY_EXIT_OK = 0, REPLAY_EXIT_FAILED = 1, REPLAY_EXIT_USAGE = 2 };

// Each once a run; main checks that what they wrote on `out` got there:
// `info FILE`: seed, stored score, log entries with presses and the last of them; warns on
// `err` when the file is not 36008 bytes.
int replay_info(const char* path, FILE* out, FILE* err);
// `verify FILE...`: re-enacts each file and compares its final score with the stored one; one
// line per file and a summary line on `out`, reasons on `err`.
int replay_verify(const char* const* paths, int count, FILE* out, FILE* err);
// `trace FILE`: one JSON line per frame of the re-enactment on `out`, and nothing else there.
int replay_trace(const char* path, FILE* out, FILE* err);

// Output kinds of `render`, from the ending of OUT.
enum { RENDER_NONE = 0, RENDER_PNG = 1, RENDER_MP4 = 2, RENDER_WEBM = 3 };
// The kind OUT asks for: both programs check it before anything starts.
int render_kind(const char* out_path);

struct ReplayFile;
// Loads `path`, telling `err` why when it cannot
// (returns -1) and warning when its size is not a replay's. Returns 0.
int load_or_report(const char* path, ReplayFile* file, FILE* err);
// Tells `err` that the playback of `path` never ended.
void report_endless(const char* path, FILE* err);
