// The 60-frame clear animation and the "TIME UP" wait.
#include "puzzle/clear.h"

// Stub until the rules land.
void clear_animation(void) {}
void time_up_check(void) {}
