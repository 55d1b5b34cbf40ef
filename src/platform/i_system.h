// Life cycle, window messages, keyboard and clock: the services the shell asks of the machine.
// Implemented with the same calls over SDL2 in sdl/, headless in null/ and for the browser in web/.
#pragma once

#include "platform/keys.h"

// The buttons of a game pad as the game sees them (D-pad and left stick are the directions;
// back is the Back / Select / View button left of the pad's centre).
enum { PAD_UP, PAD_DOWN, PAD_LEFT, PAD_RIGHT, PAD_SOUTH, PAD_EAST, PAD_START, PAD_BACK, PAD_BUTTON_COUNT };

// Before i_start: how the window opens. `scale` is 1..8 times 640 x 480, or
// 0 for the largest whole multiple whose height fits in about 90% of the desktop's usable height;
// `fullscreen` 1 opens it in desktop full screen; `smooth` 1 fills the window with the frame
// smoothly scaled instead of whole multiples with crisp pixels. The default is 0, 0, 0.
void i_set_window_options(int scale, int fullscreen, int smooth);
// Before i_start when the player resized the window in an earlier game (and
// no scale was asked for on the command line): the window opens at w x h (at least 640 x 480).
void i_set_window_size(int w, int h);

// While the game runs: the window as i_set_window_options would
// open it, at once (full screen on or off, the windowed size at `scale`, 0 fitting the desktop,
// smooth scaling on or off). The headless platform only remembers it, for i_window_state.
void i_change_window(int scale, int fullscreen, int smooth);

// The largest whole multiple of 640 x 480 (1..8) whose window fits the usable desktop: no window
// opens or is changed to a larger one, and the settings offer none. The headless platform's
// desktop is what the test set (null_set_desktop_size), else room for 8.
int i_largest_window_scale(void);

// Before i_shutdown, to remember the window: `scale` what was asked for,
// `fullscreen` 1 while in full screen, and `w` x `h` the windowed size when the player resized
// the window (else 0 x 0). The headless platform reports what was asked for.
void i_window_state(int* scale, int* fullscreen, int* w, int* h);

// How full screen fills the screen: FULL_SCREEN_SHARP as any window (the 4:3 box as tall as
// the screen, sharp or smooth scaling), FULL_SCREEN_WHOLE the largest whole multiple of
// 640 x 480 that fits, centred on black, every pixel exact.
enum { FULL_SCREEN_SHARP = 0, FULL_SCREEN_WHOLE = 1 };
// Before i_start, or while the game runs (it shows
// at once). Windows are not affected. The default is FULL_SCREEN_SHARP.
void i_set_full_screen_fit(int fit);

// Once at start-up, before anything is loaded. Opens the window titled
// `title` as i_set_window_options asked, the 640 x 480 frame scaled into it (or the headless
// frame), sets up drawing, the keyboard, pads and the default font.
// Returns 0, or -1 when the platform cannot start; on -1 nothing has been opened and nothing
// needs shutting down.
int i_start(const char* title);

// At the top of every pass. Handles pending window messages (F11 and
// Alt+Enter switch full screen on and off; pads come and go); returns 0,
// or -1 once the window has been closed (close box, Alt+F4, SIGINT, SIGTERM). While the window
// is minimised, or has lost the keyboard focus after having had it, it waits for events and
// does not return until the window is active again or closed.
int i_process_messages(void);

// After the frame is drawn: shows the back buffer, waiting for the vertical
// blank where the display has one. Pads are looked for after the first frame.
void i_present(void);

// Once per pass: keys[k] = 1 while the key with DirectInput scan code k
// is down, else 0.
void i_read_keys(unsigned char keys[KEY_COUNT]);

// Typed text, as the keyboard's layout and an input method make it (any script): the screens that
// take a line of text (the settings' server and name) read it, beside the keys.
// More than any row holds, so a paste longer than its row reaches it whole and the row says it
// was cut.
enum { TYPED_TEXT_MAX = 1024 };  // bytes of typed text kept between two reads
// When a screen starts (1) or stops (0) taking typed text; text typed while
// it is off is dropped (and an input method is not in the way of the game's keys). Off at start.
void i_take_text(int on);
// Once per pass after i_read_keys: the text typed since the last call, UTF-8,
// whole characters only, into out[0..size-1] with its terminator ("" when none). Returns its length.
int i_read_text(char* out, int size);

// Once per pass after i_read_keys: buttons[b] = 1 while button b is held on
// any plugged pad, or was pushed since the last call, else 0.
void i_read_pad(unsigned char buttons[PAD_BUTTON_COUNT]);

// Milliseconds since an arbitrary start, masked to 31 bits (never negative).
int i_clock_ms(void);

// Sleeps about `ms` milliseconds (accurate to about 1 ms); does nothing for ms <= 0.
void i_sleep_ms(int ms);

// Once at the end: releases images, fonts and the window.
void i_shutdown(void);

// The part of start-up and shut-down every back end shares, in its i_start and
// i_shutdown: the back buffer and the text renderer, with its default font.
void start_drawing(void);
void stop_drawing(void);

// What the machine offers beyond the game's keys, for the words of the screens. i_in_browser: 1
// in a browser's page, which the player leaves instead of quitting and which has no settings
// file or command line to advise. i_touch_in_use: 1 while the player plays with the page's
// on-screen buttons (a phone or tablet, until a key of a keyboard is pressed), else 0.
int i_in_browser(void);
int i_touch_in_use(void);
// The letter on the on-screen button that presses game key `game_key` (KEY_Z, KEY_X,
// KEY_ESCAPE, KEY_Q), or nullptr when no button has one (platform/touch_buttons.cpp).
const char* i_touch_label(int game_key);
