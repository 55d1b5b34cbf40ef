// The rule step: pieces fall and refill, groups are labelled and cleared, pay, combo and BOOST.
#include "puzzle/resolve.h"

// Stub until the rules land.
int group_count;
int group_size[BOARD_CELLS];
int cleared_this_step;
int saved_colors[BOARD_CELLS];

void resolve_board(void) {}
void boost_drain_step(void) {}
