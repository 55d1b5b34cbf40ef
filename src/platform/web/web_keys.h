// The browser's keyboard as the game reads it: KeyboardEvent.code names turned into DirectInput scan codes.
#pragma once

// For the page's key handler, every key going down or up, and for the native test tool
// that plays the browser's key scripts: the scan code of a KeyboardEvent.code name ("KeyZ",
// "ArrowUp", "Escape", ...), or -1 for a key the game has no code for.
int web_key_code(const char* code);
