// The scene and the key hold counters: written by the frame loop and the screens, read by every screen.
#include "screens/scene.h"

int scene;
int key_hold[KEY_COUNT];
