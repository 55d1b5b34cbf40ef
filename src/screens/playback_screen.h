// The replay theatre: a playback with pause, fast forward, seeking back and frame steps, and its overlay.
#pragma once

enum { SEEK_BACK_FRAMES = 300, FAST_FORWARD = 4, FASTER_FORWARD = 16 };

// The transport's state, owned here. A playback frame is one run of the playback's rule frame;
// frame 0 is the set-up, before the first countdown frame.
extern int transport_frame;      // frames played since the set-up: the state shown is after this one
extern int transport_length;     // frames from the set-up to the first that accepts Z after "TIME UP"
extern int transport_paused;     // 1 while Space holds the playback still
extern int transport_speed;      // frames played in the last pass: 0 standing still, 1, 4 or 16
extern int transport_keys_lit;   // LOG_* bits the log performed on the frame shown
extern int overlay_hidden;       // 1 after Tab: the frame is exactly the plain playback's

// Once input_log and game_seed hold the replay to watch: hands them to
// the playback, learns its length headless, restarts it and switches to the replay scene.
void open_playback(void);
// The same for a playback that goes back, at its end or when left from the pause, to
// `scene_to_return_to` instead of the replay selection (the history, or the title for the command line's).
void open_playback_from(int scene_to_return_to);

// The frame of a playback as the game plays it, with the pass's Escape and Z (the replay
// renderer presses Z on every frame): one playback_step, drawn
// or rules only, the keys the log performed in transport_keys_lit, then the scene follows: the
// pause, or at the end back where the playback came from (playback_way_back).
void play_playback_frame(int escape, int z, bool drawn);

// The replay scene's frame: reads the transport keys
// (Space, Right with or without Shift, Left, Shift+Left, `.` and `,` while paused, Tab), plays
// the frames they ask for with the play field drawn for the last, and the overlay unless hidden.
// Escape and Z act on the playback as they always have.
void playback_screen(void);

// Re-enacts from the set-up to `frame` (at least 1), rules only but
// for the last frame, which is drawn as the playback draws it. The state is then exactly that of
// the plain playback after `frame`, whatever was shown before.
void seek_playback(int frame);

// When a playback is left from the pause: the scene it goes back to (where it was opened from).
int playback_way_back(void);

// With the FILE of the command line, after game_start and
// before the first pass: loads any replay file and starts its playback, which returns to the
// title when it ends. Returns 0, or -1 after printing the reason on stderr when the path is
// missing, not a regular file or empty (the game then starts at the title as usual).
int open_replay_at_start(const char* path);

// For a replay opened while the game runs (a link, a dropped file):
// as open_replay_at_start, then paused at `frame` (1 and up, the last frame at most) when
// frame > 0, and with the overlay hidden when `overlay` is 0. Returns 0, or -1 as
// open_replay_at_start (the current scene then goes on).
int open_replay_paused_at(const char* path, int frame, int overlay);
