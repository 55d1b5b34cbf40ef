// The game's clock: the step of play that runs it, and the end of time.
#pragma once

#include "puzzle/game.h"

enum { TIME_UP_WAIT = 2 * FRAMES_PER_SECOND };

// One step of play, called at the end of a full-board step and of a clear animation frame:
// BOOST drains, play_frame advances, and the clock's seconds are noted against `left_before`,
// the time left when the step began (before any clear bought more).
void take_step_of_play(int left_before);

// 1 once time is up and no chain that started in time is still running ("TIME UP" shows).
// Inline: every rule step asks it.
inline int time_is_up(void) { return play_frame > time_limit && combo == 0; }
// 1 once time is up and its wait is over: a press of Z now ends the game.
int time_up_wait_over(void);
// Called last in every game frame after the countdown, with 1 when Z was pressed this frame:
// 1 when the game ends here (time up, the wait over, Z pressed), else 0.
int time_up_confirmed(int z_pressed);
