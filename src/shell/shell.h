// The frame loop: scenes, key hold counters, start-up, one pass of the loop, shutdown.
#pragma once

enum {
    SCENE_TITLE = 0,
    SCENE_PLAY = 1,
    SCENE_RESULT = 2,
    SCENE_REPLAY = 3,
    SCENE_REPLAY_SELECT = 4,
    SCENE_HELP = 5,
    SCENE_PAUSE = 6,
    SCENE_QUIT = 13,
};

// DirectInput scan codes of the keys the game reads.
enum {
    KEY_ESCAPE = 0x01,
    KEY_Z = 0x2C,
    KEY_X = 0x2D,
    KEY_UP = 0xC8,
    KEY_LEFT = 0xCB,
    KEY_RIGHT = 0xCD,
    KEY_DOWN = 0xD0,
};

extern int scene;          // the screen the next pass runs; written only by whatever leaves a screen
extern int key_hold[256];  // frames each key has been down, counting this one; 0 when up

// A key is pressed this frame when its counter is exactly 1.
inline bool key_pressed(int code) { return key_hold[code] == 1; }

// Called by the loop once per pass with the platform's key bytes: a byte of exactly 1 adds
// one to its counter, anything else resets it to 0.
void update_key_hold(const unsigned char keys[256]);

// Start-up: platform, assets, score file, title scene. Returns 0, or -1 when the platform
// cannot start (nothing loaded, nothing read or written).
int game_start(void);
// One pass of the loop. Returns 0 to go on, 1 once the loop has ended (window closed,
// clear failed, or the quit scene reached at the top of the pass).
int game_pass(void);
// Shutdown: writes the score file and shuts the platform down.
void game_shutdown(void);
// The whole program: start-up, passes until the end, shutdown. 0 after a normal end, -1 when
// the platform could not start.
int game_main(void);

// Runs the screen of the current scene, as step 4 of a pass (no screen for unknown values).
void run_scene(void);

// The frame of a live game (scene 1) and of a playback (scene 3), in the loop's order:
// countdown, or resolution, field, clear animation or controls, banner, time-up check.
void live_game_frame(void);
void replay_game_frame(void);

// Called by the loop after the screen of a pass ran, and by the replay renderer: the frame-rate
// text bottom right, red in a game, a playback or the pause, orange elsewhere.
void draw_frame_rate(void);

// Frame-rate state of the loop, read by tests.
extern float fps_value;
extern int fps_frame_count;
extern int fps_stamp;
