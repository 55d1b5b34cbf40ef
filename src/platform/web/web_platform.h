// What the browser's entry point and the page ask of the web back end beyond the game's interface.
#pragma once

// Called by the page for every key going down (1) or up (0), with its KeyboardEvent.code.
// A key that goes down and up between two passes still shows as down in the next snapshot.
extern "C" void web_key_event(const char* code, int down);
// Called by the page for a key going down that types a character (KeyboardEvent.key), UTF-8.
extern "C" void web_text_event(const char* text);
// Called by the page when the viewport changes, in device pixels: places the canvas.
extern "C" void web_fit_canvas(int width, int height);
// Called by the entry point before the game starts: the clock's first value, in milliseconds.
void web_set_clock(int ms);
// Called by the entry point when the page goes to the background (0) or comes back (1):
// every key is let go, as the desktop's window does when it loses the focus.
void web_release_keys(void);
