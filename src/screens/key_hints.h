// Hints that name keys, as a touch screen's player reads them: the on-screen buttons' letters in place of the keys' names.
#pragma once

// Called where a hint is drawn, with its text already translated: the same text while the
// keyboard is in use; while the touch screen's buttons are (i_touch_in_use), each key name a
// button presses ("Z", "X", "Esc", "Escape", "Q") as that button's letter. The result lives
// until the next call.
const char* key_hint(const char* text) __attribute__((format_arg(1)));
