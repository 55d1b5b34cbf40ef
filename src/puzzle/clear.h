// The clear animation that stands in for the controls.
#pragma once

#include "puzzle/game.h"

// The animation counts clear_wait down from 60: the pieces stand whole while it is above
// BREAK_START, break up while it is above VANISHED, then are gone; `breaking` empties at
// EMPTY_BREAKING_AT. The play field draws these stages.
enum { BREAK_START = 40, VANISHED = 15, FRAMES_PER_BREAK_STAGE = 5, EMPTY_BREAKING_AT = 10 };

// Each game frame while clear_wait > 0, after the field is drawn; the frame then
// lowers clear_wait. Empties `breaking` at 10, drains BOOST, advances play_frame.
void clear_animation_step(void);
