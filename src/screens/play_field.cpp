// The play field: background, frame, pieces, cursor, gauge, banner, status lines; and the countdown.
#include "screens/play_field.h"

// Stub until the screens land.
void countdown_screen(void) {}
void draw_play_field(void) {}
void draw_boost_banner(void) {}
