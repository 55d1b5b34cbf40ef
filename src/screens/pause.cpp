// The pause screen: "休憩中" over the play background until Escape is pressed again.
#include "screens/pause.h"

// Stub until the screens land.
void pause_screen(void) {}
