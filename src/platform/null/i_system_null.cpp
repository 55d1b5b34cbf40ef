// The headless platform: no window; keys, clock and window close come from the test or tool driving it.
#include "platform/frame_fit.h"
#include "platform/i_system.h"
#include "platform/null/i_null.h"
#include "platform/typed_text.h"

#include <cstring>

static unsigned char null_keys[KEY_COUNT];  // what the next i_read_keys reports
static int null_clock;                      // what i_clock_ms reports; sleeps advance it
static int null_last_sleep;
static int null_close_pending;
static int null_close_at_start;  // null_close_pending for the next i_start
static int null_frames;
static unsigned char null_pad[PAD_BUTTON_COUNT];  // what the next i_read_pad reports
static int null_window_scale;                     // what i_set_window_options asked for
static int null_window_fullscreen;
static int null_full_screen_fit;
static int null_touch;  // what i_touch_in_use reports
static int null_desktop_w;  // the desktop's usable size, 0 x 0: room for any window
static int null_desktop_h;
static int null_full_screen_key;  // the full-screen key waits for the next i_process_messages

int i_start(const char*)
{
    std::memset(null_keys, 0, sizeof null_keys);
    std::memset(null_pad, 0, sizeof null_pad);
    null_close_pending = null_close_at_start;
    null_close_at_start = 0;
    null_frames = 0;
    start_drawing();
    return 0;
}

int i_process_messages(void)
{
    if (null_full_screen_key) {
        null_full_screen_key = 0;
        null_window_fullscreen = !null_window_fullscreen;
    }
    if (null_close_pending) {
        null_close_pending = 0;
        return -1;
    }
    return 0;
}

void i_present(void) { null_frames++; }

void i_read_keys(unsigned char keys[KEY_COUNT]) { std::memcpy(keys, null_keys, KEY_COUNT); }

void i_read_pad(unsigned char buttons[PAD_BUTTON_COUNT]) { std::memcpy(buttons, null_pad, PAD_BUTTON_COUNT); }

void i_set_window_options(int scale, int fullscreen, int)
{
    null_window_scale = scale > i_largest_window_scale() ? i_largest_window_scale() : scale;
    null_window_fullscreen = fullscreen;
}

void i_change_window(int scale, int fullscreen, int smooth) { i_set_window_options(scale, fullscreen, smooth); }

void i_set_window_size(int, int) {}

int i_largest_window_scale(void)
{
    if (null_desktop_w <= 0 || null_desktop_h <= 0)
        return SCALE_LARGEST;
    return whole_scale_of_size(null_desktop_w, null_desktop_h);
}

void null_set_desktop_size(int w, int h)
{
    null_desktop_w = w;
    null_desktop_h = h;
}

void null_press_full_screen_key(void) { null_full_screen_key = 1; }

void i_set_full_screen_fit(int fit) { null_full_screen_fit = fit; }

int null_full_screen_fit_asked(void) { return null_full_screen_fit; }

void i_take_text(int on) { typed_text_take(on); }

void null_type_text(const char* text) { typed_text_add(text); }

int null_taking_text(void) { return typed_text_taken(); }

void i_window_state(int* scale, int* fullscreen, int* w, int* h)
{
    *scale = null_window_scale;
    *fullscreen = null_window_fullscreen;
    *w = *h = 0;
}

// Headless, the game is the desktop's unless a test plays it as a touch screen would.
int i_in_browser(void) { return 0; }

int i_touch_in_use(void) { return null_touch; }

void null_set_touch_in_use(int on) { null_touch = on; }

int i_pictures_ready(void) { return 1; }

int i_clock_ms(void) { return null_clock & 0x7FFFFFFF; }

void i_sleep_ms(int ms)
{
    if (ms <= 0)
        return;
    null_clock = static_cast<int>((static_cast<unsigned>(null_clock) + static_cast<unsigned>(ms)) & 0x7FFFFFFFu);
    null_last_sleep = ms;
}

void i_shutdown(void) { stop_drawing(); }

void null_set_keys(const unsigned char keys[KEY_COUNT]) { std::memcpy(null_keys, keys, KEY_COUNT); }

void null_release_all_keys(void) { std::memset(null_keys, 0, sizeof null_keys); }

void null_set_key(int code, int down)
{
    if (code >= 0 && code < KEY_COUNT)
        null_keys[code] = down ? 1 : 0;
}

void null_set_pad_button(int button, int down)
{
    if (button >= 0 && button < PAD_BUTTON_COUNT)
        null_pad[button] = down ? 1 : 0;
}

void null_set_clock(int ms) { null_clock = ms & 0x7FFFFFFF; }

int null_last_sleep_ms(void) { return null_last_sleep; }

void null_reset_sleep_log(void)
{
    null_last_sleep = 0;
}

void null_close_window(void) { null_close_pending = 1; }

void null_close_window_at_start(void) { null_close_at_start = 1; }

int null_presented_frames(void) { return null_frames; }
