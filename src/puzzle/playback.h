// Playback: a replay's log and seed, kept as loaded, re-enacted one frame at a time.
#pragma once

#include "puzzle/frame.h"
#include "puzzle/game.h"

// No recorded game gets anywhere near this many frames (the log holds 36000 steps): a playback
// still running after them is one that never ends.
enum { PLAYBACK_FRAME_CAP = 360000 };

// Once the replay's log (INPUT_LOG_FRAMES entries) and seed are in hand: keeps a copy of them
// as the playback's replay, which playing never changes, and deals the game.
void start_playback(const unsigned char* log, int seed);
// Called to go back to the set-up of the replay start_playback kept (the theatre's seeking, the
// renderer after measuring): deals the same game again.
void restart_playback(void);

// The one playback frame, with the pass's Escape and Z (play_to_end presses Z on every frame):
// the rules with the log's keys, `draw` as for game_frame. Returns FRAME_*.
int playback_step(int escape, int z, FrameDrawer draw);
// The LOG_* bits the log performed in the last playback_step (0 when its controls did not run).
extern int playback_keys;
// The bits of each log entry whose keys changed the game in this playback so far (see
// replay_bits_acted), cleared by every (re)start: a log masked with it once the playback has
// ended re-enacts exactly as the whole log does.
extern unsigned char playback_acted[INPUT_LOG_FRAMES];

// Plays frames from where the playback stands until it ends, with Z pressed on
// every frame (the way a viewer who keeps Z down watches) and nothing drawn, calling
// `each_frame(frame, context)` (when given) after every frame, frame 1 being the first played.
// Returns the number of frames, or -1 when it was still running after `frame_cap` frames.
int play_to_end(int frame_cap, void (*each_frame)(int frame, void* context), void* context);

// Takes the playback over: the game goes on live from exactly where the playback
// stands. Memory's log becomes the replay's log up to this step (the part of the current entry
// the playback performed included) and empty after it, game_seed the replay's seed, and the live
// controls carry on in the step. Every other part of the state is the playback's already.
void take_over_playback(void);
