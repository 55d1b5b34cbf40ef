// The frame loop: scenes, key hold counters, start-up, one pass of the loop, shutdown.
#pragma once

#include "screens/scene.h"

// Once per pass with the pass's key bytes: a byte of exactly 1 adds
// one to its counter, anything else resets it to 0.
void update_key_hold(const unsigned char keys[KEY_COUNT]);

// Start-up, once the save folder is set: the single-copy lock on the save folder, platform,
// the title's assets, score file, title scene. Returns START_OK, or START_LOCKED when another copy
// holds the lock, START_NO_PLATFORM when the platform cannot start (no window: said on stderr);
// on either nothing is loaded, read or written and no lock is kept.
enum { START_OK = 0, START_LOCKED = -1, START_NO_PLATFORM = -2 };
int game_start(void);
// One pass of the loop; the first few passes each also load one more part of what the title
// does not need (sound, the play field's and help's pictures). Returns 0 to go on, 1 once the
// loop has ended (window closed, clear failed, or the quit scene reached at the top of the pass).
int game_pass(void);
// Before a playback opens at once (or a test skips the title): loads
// at once whatever game_start left for the first passes.
void finish_loading(void);
// Shutdown: writes the score file, shuts the platform down and lets the lock go.
void game_shutdown(void);
// The program's start, for an entry point that runs the passes itself (the browser's frame
// callback): the command line, the places of the files, the settings, start-up and any replay
// FILE. Returns -1 when the game runs and passes may follow, else the exit status game_main
// would return without running.
int game_open(int argc, const char* const* argv);
// Called once after the last pass of a game_open that returned -1: the window's changes and
// the settings kept, shutdown. Returns the exit status.
int game_close(void);
// The whole program: the command line, the places of the files, the settings,
// start-up, passes until the end, the settings again (while the lock is held), shutdown. Returns
// the exit status: 0 after a normal end or --help / --version, 1 when that answer could not be
// written or there is no window (SDL's reason on stderr), 2 for a bad command line (nothing
// opened), 255 when another copy runs on the save folder.
int game_main(int argc, const char* const* argv);

// After the window's mode, scale, smoothing or full-screen fit changed in
// game_settings: the window follows at once (and the end of the game keeps it as set).
void apply_window_settings(void);
// After the window's messages: a switch of full screen by its key (F11,
// Alt+Enter) goes into game_settings, so the settings' rows and the window agree.
void follow_full_screen_switch(void);
// After the ranking's name changed (apply_online_settings) or the
// server (apply_online_server_setting: the server typed takes over from --server): the online
// sender starts again with them at once; a request under way is dropped.
void apply_online_settings(void);
void apply_online_server_setting(void);
// After the language changed in game_settings: the texts, fonts
// and help pages follow from the next frame (a language chosen with --lang gives way to it).
void apply_language_setting(void);
// After the assets are loaded, and when the player picks a language on a settings screen: texts, fonts and the help pages follow `language` from the next frame. An unknown
// language means the source language.
void use_language(int language);

// Runs the screen of the current scene, as step 4 of a pass (no screen for unknown values).
void run_scene(void);

// "A live game reached its result", raised once by live_game_frame on the pass it opens the
// result screen (the one way to it), and lowered by the loop before the next pass's screen. What
// follows from it listens here: the history keeps the game, the sound cues play the result's
// sound, the online sender sends a daily game.
int game_result_raised(void);
void lower_game_result(void);

// The frame of a live game (scene 1): the rule steps of the frame with the play field drawn
// between them, then the pause or the game's result.
void live_game_frame(void);
// The replay scene (scene 3): the theatre (playback_screen) reads the transport keys and plays
// its frames with play_playback_frame; a frame played at the normal speed sounds as its game did,
// fast forward and seeking are silent.
void replay_scene_frame(void);
// The LOG_* bits of the moves and turns pressed this frame (from key_hold).
int pressed_log_bits(void);

// After the screen of a pass ran (benchmarks draw it too): the frame-rate
// text bottom right, red in a game, a playback or the pause, orange elsewhere.
void draw_frame_rate(void);

// Frame-rate state of the loop, read by tests.
extern float fps_value;
extern int fps_frame_count;
