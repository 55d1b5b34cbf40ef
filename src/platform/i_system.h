// Life cycle, window messages, keyboard and clock: the services the shell asks of the machine.
// Implemented twice with the same behaviour: over SDL2 in sdl/, and headless in null/.
#pragma once

enum { KEY_COUNT = 256 };

// Called by the shell once at start-up, before anything is loaded. Opens the 640 x 480 window
// titled `title` (or the headless frame), sets up drawing, the keyboard and the default font.
// Returns 0, or -1 when the platform cannot start; on -1 nothing has been opened and nothing
// needs shutting down.
int i_start(const char* title);

// Called by the shell at the top of every pass. Handles pending window messages; returns 0,
// or -1 once the window has been closed (close box, Alt+F4, SIGINT, SIGTERM). While the window
// is minimised, or has lost the keyboard focus after having had it, it waits for events and
// does not return until the window is active again or closed.
int i_process_messages(void);

// Called by the shell after the frame is drawn: shows the back buffer, waiting for the
// vertical blank where the display has one.
void i_present(void);

// Called by the shell once per pass: keys[k] = 1 while the key with DirectInput scan code k
// is down, else 0.
void i_read_keys(unsigned char keys[KEY_COUNT]);

// Milliseconds since an arbitrary start, masked to 31 bits (never negative).
int i_clock_ms(void);

// Sleeps about `ms` milliseconds (accurate to about 1 ms); does nothing for ms <= 0.
void i_sleep_ms(int ms);

// Called by the shell once at the end: releases images, fonts and the window.
void i_shutdown(void);

// The part of start-up and shut-down both back ends share, called by their i_start and
// i_shutdown: the back buffer and the text renderer, with its default font.
void start_drawing(void);
void stop_drawing(void);
