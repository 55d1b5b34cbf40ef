// The keys the hints name: a hint text says {up}, {down}, {left}, {right}, {z}, {x} or {pause}
// where a key goes, and shows the key the player has for it (the arrows as arrows).
#pragma once

enum { HINT_UP, HINT_DOWN, HINT_LEFT, HINT_RIGHT, HINT_Z, HINT_X, HINT_PAUSE, HINT_KEY_COUNT };
enum { HINT_TEXT_MAX = 256 };

// The scan code of the player's key for each game key, in the order above; the shell keeps it
// as the settings have it (the game's own keys until then).
extern int hint_key_codes[HINT_KEY_COUNT];

// `text` (already in the language in use) with each {name} replaced by its key's name, into out.
void hint_text(const char* text, char* out, int size);
