// Game pads over SDL's GameController: plugged and unplugged at any time, read as PAD_* buttons.
#pragma once

#include <SDL.h>

// For every window event: pads coming and going, buttons and sticks.
void sdl_pad_event(const SDL_Event& event);
// Closes every pad.
void sdl_pad_close_all(void);
