// A ghost: a past game re-enacted once into a record of what each of its frames shows, drawn half size beside a live game.
#pragma once

#include "puzzle/game.h"
#include "screens/assets.h"

// Frames a ghost records; a longer game stays on its last recorded frame (no game played to its
// end gets near: the log holds 36000 steps, and play ends long before).
enum { GHOST_FRAMES_MAX = 36000 };

// The part of the play screen a ghost shows (the field and its gauge), and the panel it is drawn
// into at half size, in the side panel over the colour board, with the pace lines right of it.
constexpr int GHOST_SOURCE_LEFT = FIELD_LEFT, GHOST_SOURCE_RIGHT = GAUGE_RIGHT, GHOST_SCALE = 2;
constexpr int GHOST_WIDTH = (GHOST_SOURCE_RIGHT - GHOST_SOURCE_LEFT) / GHOST_SCALE;
constexpr int GHOST_HEIGHT = (FIELD_BOTTOM - FIELD_TOP) / GHOST_SCALE;
constexpr int GHOST_PANEL_LEFT = SIDE_PANEL_LEFT, GHOST_PANEL_TOP = 176, GHOST_PANEL_RIGHT = 632, GHOST_PANEL_BOTTOM = 436;
constexpr int GHOST_X = GHOST_PANEL_LEFT + 10, GHOST_Y = GHOST_PANEL_TOP + 10;

// One frame of the ghost: the state at the field's drawing point (or the countdown's), what the
// frame drew, the state its top layer read, and what happened in it.
struct GhostFrame {
    ShownState field;
    int layers;  // GHOST_DREW_* bits
    int top_boost_gauge, top_boost_active, top_play_frame, top_time_limit, top_combo;
    int events, event_chain;
};
enum { GHOST_DREW_COUNTDOWN = 1, GHOST_DREW_FIELD = 2, GHOST_DREW_CLEAR = 4, GHOST_DREW_TOP = 8 };

extern int ghost_length;       // frames recorded: the ghost's game ends on the last
extern int ghost_final_score;  // its score at its end

// Called before a race, while no game or playback runs (it plays on the game's state): re-enacts
// the replay `log` with `seed` to its end, as the theatre plays it, recording each frame.
// Returns 0, or -1 when it never ends.
int record_ghost(const unsigned char* log, int seed);

// Called before the live frame `frame` is drawn, on a cleared back buffer: draws the ghost's
// frame as the theatre would, keeps it at half size, puts the live game's state back and clears
// the back buffer again.
void prepare_ghost_picture(int frame);
// Called after the live frame: the panel with the ghost's picture and the pace lines (its score
// at this frame beside the player's `live_score`, how far ahead or behind, its final score).
void draw_ghost_panel(int frame, int live_score);
// The ghost's picture as last made, GHOST_WIDTH x GHOST_HEIGHT pixels 0xAARRGGBB (tests).
const unsigned* ghost_picture_pixels(void);
