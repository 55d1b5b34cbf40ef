// Controls of the headless platform: tests and tools feed it keys, time and a window close.
#pragma once

#include "platform/keys.h"

// Keys returned by the next i_read_keys calls (copied; they stay until changed).
void null_set_keys(const unsigned char keys[KEY_COUNT]);
// All keys up; or one key, by scan code, down (1) or up (0).
void null_release_all_keys(void);
void null_set_key(int code, int down);
// Holds (1) or lets go (0) a pad button (PAD_*) for the next i_read_pad calls; i_start lets all go.
void null_set_pad_button(int button, int down);
// Text typed on the keyboard, for the next i_read_text (dropped unless a screen takes text);
// whether a screen takes typed text now; and the full-screen fit last asked for.
void null_type_text(const char* utf8);
int null_taking_text(void);
int null_full_screen_fit_asked(void);
// What i_touch_in_use reports (0 at first): the touch screen's words, as the browser's page shows them.
void null_set_touch_in_use(int on);
// The clock value i_clock_ms returns; i_sleep_ms advances it by the time slept.
void null_set_clock(int ms);
// The last sleep asked for (0 when none since the last reset), and that reset.
int null_last_sleep_ms(void);
void null_reset_sleep_log(void);
// The usable desktop i_largest_window_scale fits windows into (0 x 0: room for any); and F11 or
// Alt+Enter pressed, switching full screen at the next i_process_messages.
void null_set_desktop_size(int w, int h);
void null_press_full_screen_key(void);
// Makes the next i_process_messages return -1, as if the window had been closed.
void null_close_window(void);
// The same for the first i_process_messages after the next i_start: a whole run of the program
// (game_main) that ends at its first pass.
void null_close_window_at_start(void);
// Number of i_present calls since i_start.
int null_presented_frames(void);

// The sounds started since the last reset: the frame (i_present calls before it), the sound's
// slot and its volume. The log keeps the first 4096.
struct NullSound {
    int frame;
    int id;
    int volume;
};
int null_sound_count(void);
NullSound null_sound(int k);  // {-1, -1, 0} outside the log
void null_reset_sound_log(void);
// The piece of music last asked for (AUDIO_NO_MUSIC for none) and the music volume last set.
int null_music(void);
int null_music_volume(void);
