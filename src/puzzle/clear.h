// The clear animation that stands in for the controls, and the end of time.
#pragma once

#include "puzzle/game.h"

enum { TIME_UP_WAIT = 2 * FRAMES_PER_SECOND };

// The animation counts clear_wait down from 60: the pieces stand whole while it is above
// BREAK_START, break up while it is above VANISHED, then are gone; `breaking` empties at
// EMPTY_BREAKING_AT. The play field draws these stages.
enum { BREAK_START = 40, VANISHED = 15, FRAMES_PER_BREAK_STAGE = 5, EMPTY_BREAKING_AT = 10 };

// Called by the game frame while clear_wait > 0, after the field is drawn; the frame then
// lowers clear_wait. Empties `breaking` at 10, drains BOOST, advances play_frame.
void clear_animation_step(void);

// 1 once time is up and no chain that started in time is still running ("TIME UP" shows).
// Inline: every rule step asks it.
inline int time_is_up(void) { return play_frame > time_limit && combo == 0; }
// 1 once time is up and its wait is over: a press of Z now ends the game.
int time_up_wait_over(void);
// Called last in every game frame after the countdown, with 1 when Z was pressed this frame:
// 1 when the game ends here (time up, the wait over, Z pressed), else 0.
int time_up_confirmed(int z_pressed);
