// The browser's keyboard as the game reads it: KeyboardEvent.code names turned into DirectInput scan codes.
#pragma once

// Called by the page's key handler for every key going down or up, and by the native test tool
// that plays the browser's key scripts: the scan code of a KeyboardEvent.code name ("KeyZ",
// "ArrowUp", "Escape", ...), or -1 for a key the game has no code for.
int web_key_code(const char* code);
