// The keyboard as the game reads it: SDL's key state turned into DirectInput scan codes.
#pragma once

#include "platform/i_system.h"

#include <SDL.h>

// From SDL_GetKeyboardState's array: keys[k] = 1 while the
// key whose DirectInput scan code is k is down, else 0.
void sdl_keys_to_dik(const Uint8* sdl_state, int sdl_count, unsigned char keys[KEY_COUNT]);
