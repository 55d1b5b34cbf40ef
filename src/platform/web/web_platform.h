// What the browser's entry point and the page ask of the web back end beyond the game's interface.
#pragma once

// Called by the page for every key going down (1) or up (0), with its KeyboardEvent.code.
// A key that goes down and up between two passes still shows as down in the next snapshot.
extern "C" void web_key_event(const char* code, int down);
// Called by the page for a key going down that types a character (KeyboardEvent.key), UTF-8.
extern "C" void web_text_event(const char* text);
// Called by the page for an on-screen button going down (1) or up (0), by its data-key name
// (platform/touch_buttons.h): a press of a pad of its own.
extern "C" void web_touch_button(const char* name, int down);
// Called by the page when it shows (1) or hides (0) its on-screen buttons: i_touch_in_use.
extern "C" void web_show_touch(int shown);
// Called by the page when its room for the canvas changes, in device pixels: places the canvas.
extern "C" void web_fit_canvas(int width, int height);
// Called by the entry point before the game starts: the clock's first value, in milliseconds.
void web_set_clock(int ms);
// Called by the entry point when the page goes to the background (0) or comes back (1):
// every key is let go, as the desktop's window does when it loses the focus.
void web_release_keys(void);
