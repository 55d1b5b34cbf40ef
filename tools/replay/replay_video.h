// Piping rendered frames into an external video encoder (ffmpeg) started without a shell.
#pragma once

#include <cstdio>

// An encoder process reading raw frames on its standard input.
struct VideoPipe {
    int pid;       // the encoder, or -1
    int frames;    // frames written so far
    int broken;    // 1 once a write failed (the encoder stopped reading)
    int fd;        // write end of its standard input, or -1
};

// Starts `program` (looked up in PATH, normally "ffmpeg") to
// encode 640 x 480 frames at 60 per second into `out_path` as `container` ("mp4" or "webm").
// The file name reaches the encoder as one argument, marked as a plain file, so no name can
// change the command. Returns 0, or -1 after telling `err` why (a missing program is named).
int start_video(const char* program, const char* out_path, const char* container, VideoPipe* video,
                FILE* err);
// Called once per rendered frame: the back buffer's 640 x 480 pixels. Returns 0, or -1 once
// the encoder has stopped reading.
int write_video_frame(VideoPipe* video, const unsigned* pixels);
// Called after the last frame, and after a failure: closes the pipe and waits for the encoder.
// Returns 0 when every frame went through and the encoder succeeded, else -1 after telling `err`.
int finish_video(VideoPipe* video, const char* program, FILE* err);
