// Playing a loaded replay to its end with Z held, the way every headless re-enactment runs it.
#pragma once

#include "puzzle/frame.h"

// Called once input_log and game_seed hold a replay: deals the game for playback.
void start_playback(void);

// One playback frame with Z held pressed on every frame and no other key (the way a viewer
// who keeps Z down watches): `draw` as for playback_frame. Returns 1 on the frame the playback
// ends ("TIME UP" accepted Z), else 0.
int playback_frame_to_end(FrameDrawer draw);

// Called by the replay tool, the golden-replay maker, the fuzz target and the tests: plays
// frames until the playback ends, calling `each_frame(frame, context)` (when given) after
// every frame, frame 1 being the first after the setup. Returns the number of frames, or -1
// when it was still running after `frame_cap` frames.
int play_to_end(int frame_cap, void (*each_frame)(int frame, void* context), void* context);
