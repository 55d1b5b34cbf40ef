// Drawing of a game in progress: the countdown, the field, the gauge, the banner, the status lines, breaking pieces, "TIME UP".
#pragma once

// At each drawing point of a game frame: the
// countdown picture, the field, the breaking pieces of a clear, the banner and "TIME UP" on top.
void draw_game_layer(int layer);

// The layers one by one. The countdown picture while countdown > 0.
void draw_countdown(void);
// The pieces of the clear under way, whole and then breaking with their glow, by clear_wait.
void draw_cleared_pieces(void);
// After a live game's frame: once "TIME UP" has waited, the way on ("Z: continue",
// `key` the name of the key that turns clockwise), centred under it on the field. Replays
// confirm by themselves and never show it.
void draw_time_up_prompt(const char* key);
// The field's layer: background, frame, pieces, cursor, gauge,
// banner and the three status lines.
void draw_play_field(void);
// "BOOST!" when BOOST runs and the gauge is in 1741..1799; drawn by draw_play_field and once
// more by the game frame on top of the clear animation.
void draw_boost_banner(void);

// The clock's status line in `color` (the newcomer's help redraws it red in the last seconds),
// and the centre of a cell of the field in the frame's pixels.
void draw_time_line(int color);
int field_cell_x(int column);
int field_cell_y(int row);

enum { SCORE_DIGITS = 6 };
// For the status lines and the result heading, which show the points as six digits with
// leading zeros: digit k (5 = hundred-thousands .. 0 = units) of `points`, always 0..9, so a
// score of a million or more shows its lowest six digits and a negative one those of its size.
int score_digit(int points, int k);
