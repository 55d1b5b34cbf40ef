// What the browser's entry point and the page ask of the web back end beyond the game's interface.
#pragma once

// From the page, for every key going down (1) or up (0), with its KeyboardEvent.code.
// A key that goes down and up between two passes still shows as down in the next snapshot.
extern "C" void web_key_event(const char* code, int down);
// From the page, for a key going down that types a character (KeyboardEvent.key), UTF-8.
extern "C" void web_text_event(const char* text);
// From the page, for an on-screen button going down (1) or up (0), by its data-key name
// (platform/touch_buttons.h): a press of a pad of its own.
extern "C" void web_touch_button(const char* name, int down);
// From the page when it shows (1) or hides (0) its on-screen buttons: i_touch_in_use.
extern "C" void web_show_touch(int shown);
// From the page when its room for the canvas changes, in device pixels: places the canvas.
extern "C" void web_fit_canvas(int width, int height);
// Before the game starts: the clock's first value, in milliseconds.
void web_set_clock(int ms);
// When the page goes to the background or comes back:
// every key is let go, as the desktop's window does when it loses the focus.
void web_release_keys(void);
