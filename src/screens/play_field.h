// Drawing of a game in progress: the countdown, the field, the gauge, the banner and the status lines.
#pragma once

// Called by the game frame while countdown > 0 instead of the whole game step; counts down.
void countdown_screen(void);
// Called by the game frame after resolve_board: background, frame, pieces, cursor, gauge,
// banner and the three status lines.
void draw_play_field(void);
// "BOOST!" when BOOST runs and the gauge is in 1741..1799; drawn by draw_play_field and once
// more by the game frame on top of the clear animation.
void draw_boost_banner(void);

enum { SCORE_DIGITS = 6 };
// Called by the status lines and the result heading, which show the points as six digits with
// leading zeros: digit k (5 = hundred-thousands .. 0 = units) of `points`, always 0..9, so a
// score of a million or more shows its lowest six digits and a negative one those of its size.
int score_digit(int points, int k);
