// The result screen: the game's points, "HI SCORE!!", and saving the game in a replay slot.
#include "screens/result.h"

// Stub until the screens land.
int result_choice = 1;

void result_screen(void) {}
