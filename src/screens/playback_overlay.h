// Drawn over a playback: a thin progress bar with the time and the game's length, and the input display.
#pragma once

// The overlay's place, in the lower right of the play screen, clear of the field, the status box,
// the colour board and the frame-rate text.
enum { OVERLAY_LEFT = 270, OVERLAY_RIGHT = 560, PROGRESS_TOP = 428, PROGRESS_HEIGHT = 5 };
enum { OVERLAY_TEXT_Y = 440, INPUT_DISPLAY_X = 432, INPUT_DISPLAY_Y = 438 };

// After the playback's frames, unless Tab hid the overlay: the bar filled to
// frame / length, "m:ss / m:ss" with "PAUSE" or the speed (">> x4"), and the input display.
void draw_playback_overlay(int frame, int length, int speed, int paused, int keys_lit);
// Six small keys (the four arrows,
// Z, X) with their top-left at (x, y), lit for the LOG_* bits in `keys_lit`.
void draw_input_display(int x, int y, int keys_lit);

// The theatre's keys on a plate of their own, over the panel right of the field: shown by the
// theatre for a few seconds when a replay opens, and again on H.
void draw_theatre_keys(void);
// After the overlay: a practice's take-over `frame` marked on the progress
// bar of a playback `length` frames long (nothing for 0).
void draw_progress_mark(int frame, int length);
