// The render command: a replay drawn as the game draws it, one frame into a PNG or every frame into a video.
#pragma once

#include <cstdio>

// Before replay_render: the headless platform with the game's pictures
// and fonts from the asset folder of the working directory (warns on `err` when there is
// none), drawing on. Reads and writes none of the game's own files.
void start_with_drawing(FILE* err);
// Called at the end: shuts the platform down if start_with_drawing started it.
void stop_tool(void);

// What to draw of a playback: one frame for a PNG; a clip and its speed for a video.
struct RenderOptions {
    int frame;  // the PNG's frame; 0 for the last
    int from;   // the video's first frame (1 and up; 0 for the first)
    int to;     // its last frame (0 for the last of the playback)
    int speed;  // every speed-th frame of the clip goes into the video (1 and up)
    int keys;   // 1: the input display drawn on every frame, lit for the keys the log performed
};

// `render FILE OUT [--frame N]`: frame N (0: the last) as a PNG, or every frame as a video
// through ffmpeg with a progress bar on `err`. Returns the exit status.
int replay_render(const char* path, const char* out_path, int frame, FILE* err);
// The same with clip, speed and input display: `render FILE OUT [--frame N] [--from N] [--to N]
// [--speed N] [--keys]`. A clip outside the playback is a usage error.
int replay_render_with(const char* path, const char* out_path, const RenderOptions& options, FILE* err);
