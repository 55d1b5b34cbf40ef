// The frame loop: scenes, key hold counters, start-up, one pass of the loop, shutdown.
#pragma once

#include "screens/scene.h"

// Called by the loop once per pass with the platform's key bytes: a byte of exactly 1 adds
// one to its counter, anything else resets it to 0.
void update_key_hold(const unsigned char keys[256]);

// Start-up, once the save folder is set: the single-copy lock on the save folder, platform,
// the title's assets, score file, title scene. Returns 0, or -1 when another copy holds the lock
// or the platform cannot start (nothing loaded, nothing read or written, no lock kept).
int game_start(void);
// One pass of the loop; the first few passes each also load one more part of what the title
// does not need (sound, the play field's and help's pictures). Returns 0 to go on, 1 once the
// loop has ended (window closed, clear failed, or the quit scene reached at the top of the pass).
int game_pass(void);
// Called by start-up before a replay opens at once, and by tests that skip the title: loads
// at once whatever game_start left for the first passes.
void finish_loading(void);
// Shutdown: writes the score file, shuts the platform down and lets the lock go.
void game_shutdown(void);
// The whole program, called by main: the command line, the places of the files, the settings,
// start-up, passes until the end, shutdown, the settings again. Returns the exit status: 0 after
// a normal end or --help / --version, 2 for a bad command line (nothing opened), 255 when it
// could not start (another copy running on the save folder included).
int game_main(int argc, const char* const* argv);

// Runs the screen of the current scene, as step 4 of a pass (no screen for unknown values).
void run_scene(void);

// The frame of a live game (scene 1) and of a playback (scene 3): the rule steps of the frame
// with the play field drawn between them, then the pause or the end of the game.
void live_game_frame(void);
void replay_game_frame(void);
// The replay scene (scene 3): the theatre's transport plays the frames; a frame played at the
// normal speed sounds as its game did, fast forward and seeking are silent.
void replay_scene_frame(void);
// The LOG_* bits of the moves and turns pressed this frame (from key_hold).
int pressed_log_bits(void);

// Called by the loop after the screen of a pass ran, and by the replay renderer: the frame-rate
// text bottom right, red in a game, a playback or the pause, orange elsewhere.
void draw_frame_rate(void);

// Frame-rate state of the loop, read by tests.
extern float fps_value;
extern int fps_frame_count;
extern int fps_stamp;
