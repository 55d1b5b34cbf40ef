// One step of the rules: fall and refill, group labels and link masks, clears and pay, combo, BOOST.
#pragma once

#include "puzzle/game.h"

enum { CLEAR_GROUP_SIZE = 4, CLEAR_ANIMATION_FRAMES = 60, BOOST_FULL = 1800 };

extern int group_count;                     // labels handed out this step
extern int group_size[BOARD_CELLS];         // cells carrying each label
extern int cleared_this_step;               // 1 when this step cleared a group
extern int saved_colors[BOARD_CELLS];       // the board when BOOST started, in board order

// First in every game frame after the countdown. Returns 1 when the step
// was taken on a full board (time moved on; the only steps on which Escape may pause), else 0.
int resolve_board(void);
// One BOOST drain step, taken with each step of play while BOOST runs.
void boost_drain_step(void);
