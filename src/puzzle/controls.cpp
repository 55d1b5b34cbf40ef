// The cursor and the quarter turns, driven by the keys in a live game and by the input log in playback.
#include "puzzle/controls.h"

// Stub until the rules land.
void live_controls(void) {}
void replay_controls(void) {}
void turn_clockwise(void) {}
void turn_counter_clockwise(void) {}
