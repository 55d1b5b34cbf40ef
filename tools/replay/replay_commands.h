// The commands of vireel-replay: each prints its results and returns the program's exit status.
#pragma once

#include <cstdio>

// Exit statuses: everything checked and sound; a replay that does not verify (or another
// failure of the work itself); a file that cannot be read, or a command line that makes no sense.
enum { REPLAY_EXIT_OK = 0, REPLAY_EXIT_FAILED = 1, REPLAY_EXIT_USAGE = 2 };

// Called by main before info, verify and trace: drawing off, so a playback costs only the rules.
void start_rules_only(void);
// Called by main before render: the headless platform, the game's assets and fonts from the
// Vireel_Data folder of the working directory, drawing on.
void start_with_drawing(FILE* err);
// Called by main at the end: shuts the platform down if start_with_drawing started it.
void stop_tool(void);

// Called by main, once per run, after the matching start function:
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
// Called by main to check OUT before anything starts, and by replay_render.
int render_kind(const char* out_path);
// `render FILE OUT [--frame N]`: frame N (0: the last) as a PNG, or every frame as a video
// through ffmpeg with a progress bar on `err`.
int replay_render(const char* path, const char* out_path, int frame, FILE* err);
