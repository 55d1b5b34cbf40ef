// The render command: a replay drawn as the game draws it, one frame into a PNG or every frame into a video.
#pragma once

#include <cstdio>

// Called by vireel-render before replay_render: the headless platform with the game's pictures
// and fonts from the Vireel_Data folder of the working directory (warns on `err` when there is
// none), drawing on. Reads and writes none of the game's own files.
void start_with_drawing(FILE* err);
// Called at the end: shuts the platform down if start_with_drawing started it.
void stop_tool(void);

// `render FILE OUT [--frame N]`: frame N (0: the last) as a PNG, or every frame as a video
// through ffmpeg with a progress bar on `err`. Returns the exit status.
int replay_render(const char* path, const char* out_path, int frame, FILE* err);
