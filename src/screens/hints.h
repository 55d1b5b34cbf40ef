// The keys the hints name: a hint text says {up}, {down}, {left}, {right}, {z}, {x} or {pause}
// where a key goes, and shows the key the player has for it (the arrows as arrows).
#pragma once

enum { HINT_KEY_UP, HINT_KEY_DOWN, HINT_KEY_LEFT, HINT_KEY_RIGHT, HINT_KEY_Z, HINT_KEY_X, HINT_KEY_PAUSE, HINT_KEY_COUNT };
enum { HINT_TEXT_MAX = 256 };

// The scan code of the player's key for each game key, in the order above; the shell keeps it
// as the settings have it (the game's own keys until then).
extern int hint_key_codes[HINT_KEY_COUNT];

// The answers of a yes-or-no question, as a hint text.
extern const char hint_yes_no[];

// `text` (already in the language in use) with each {name} replaced by its key's name, into out.
void hint_text(const char* text, char* out, int size);
