// The replay selection: pick a slot to watch, or go back to the title.
#include "screens/replay_select.h"

// Stub until the screens land.
int replay_choice = 1;

void replay_select_screen(void) {}
