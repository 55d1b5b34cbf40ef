// The key snapshot the game reads: the keyboard through the player's choice of keys, and the pads.
#pragma once

#include "platform/i_system.h"
#include "shell/settings.h"

// Once per pass, in place of the platform's key snapshot: the keyboard with
// the keys of game_settings moved onto the game's own keys, and every pad's buttons on top.
void read_game_keys(unsigned char keys[KEY_COUNT]);

// While the settings screen waits for the key to bind: the scan code of a key of
// the keyboard itself (before any remapping) that went down in this pass, the lowest code when
// several did; -1 when none.
int raw_key_went_down(void);

// While typed text is taken: 1 when the key with scan code `code`
// went down on the keyboard itself in this pass (before any remapping), else 0.
int raw_key_pressed(int code);

// While typed text is taken: what was typed in this pass (UTF-8,
// whole characters; "" when nothing), read with the keys.
const char* text_typed(void);

// The keyboard snapshot `raw` as the game reads it: each action's game key is down while the key
// the player chose for it is; every other key passes through as it is.
void remap_keys(const unsigned char raw[KEY_COUNT], const int chosen[ACTION_COUNT], unsigned char out[KEY_COUNT]);

