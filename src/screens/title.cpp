// The title screen: the tumbling-picture intro once per run, then the main menu.
#include "screens/title.h"

// Stub until the screens land.
int title_frame;
int title_choice = 1;
int title_quad_x[4];
int title_quad_y[4];

void title_screen(void) {}
