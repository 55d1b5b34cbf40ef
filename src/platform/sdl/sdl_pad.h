// Game pads over SDL's GameController: plugged and unplugged at any time, read as PAD_* buttons.
#pragma once

#include <SDL.h>

// Called by the window's message loop for every event: pads coming and going, buttons and sticks.
void sdl_pad_event(const SDL_Event& event);
// Called by i_shutdown: closes every pad.
void sdl_pad_close_all(void);
