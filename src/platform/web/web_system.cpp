// The browser's platform: the canvas, the keyboard, pads through the Gamepad API, and the game's clock.
#include "platform/i_system.h"

#include "platform/frame_fit.h"
#include "platform/i_video.h"
#include "platform/draw_internal.h"
#include "platform/pad_stick.h"
#include "platform/touch_buttons.h"
#include "platform/typed_text.h"
#include "platform/web/web_keys.h"
#include "platform/web/web_platform.h"

#include <emscripten.h>

#include <cstring>

enum { SCREEN_PIXELS = SCREEN_WIDTH * SCREEN_HEIGHT };
static const int PAD_MAX = 4;
static const int STICK_AXES = 2;

// The keys down now, and those that went down since the last snapshot (a tap shorter than a
// frame still shows as down in one snapshot, so no press is lost).
static unsigned char key_down[KEY_COUNT];
static unsigned char tapped[KEY_COUNT];

// The game's clock: like the headless one, it moves only as the loop's pacing sleeps, and the
// entry point runs a pass whenever wall time has caught up with it. So the frame-rate text and
// every clock-seeded game follow the frames stepped, 60 a second of wall time.
static int game_clock;

static int asked_scale;
static int asked_fullscreen;
static int asked_smooth;

// The frame as the canvas takes it: bytes R, G, B, A.
static unsigned canvas_pixels[SCREEN_PIXELS];

// The left stick of each pad read as a direction, -1, 0 or 1, per axis.
static int stick[PAD_MAX][STICK_AXES];

// The page's on-screen buttons, a pad of their own: held now, and pushed since the last read.
static unsigned char touch_held[PAD_BUTTON_COUNT];
static unsigned char touch_pushed[PAD_BUTTON_COUNT];
static int touch_shown;  // 1 while the page shows its buttons

// --- The canvas ---

EM_JS(void, js_put_frame, (const unsigned* rgba), { Module.vireelPage.putFrame(rgba); });
EM_JS(void, js_place_canvas, (int x, int y, int w, int h, int smooth),
      { Module.vireelPage.placeCanvas(x, y, w, h, smooth); });

void i_set_window_options(int scale, int fullscreen, int smooth)
{
    asked_scale = scale;
    asked_fullscreen = fullscreen;
    asked_smooth = smooth;
}

// The page is the window: its size is the browser's; full screen is the player's to choose
// on the page, and is not opened unasked (browsers allow it only after a key or a click).
void i_window_state(int* scale, int* fullscreen, int* w, int* h)
{
    *scale = asked_scale;
    *fullscreen = asked_fullscreen;
    *w = *h = 0;
}

// The page's size is the browser's: a size asked for is only remembered as the settings' own.
void i_set_window_size(int, int) {}

void i_change_window(int scale, int fullscreen, int smooth) { i_set_window_options(scale, fullscreen, smooth); }

// The page is as large as the browser makes it: a scale only names the settings' value.
int i_largest_window_scale(void) { return 8; }

// The page's full screen places the frame as any page size does (web_fit_canvas): no fit to choose.
void i_set_full_screen_fit(int) {}

// The largest 4:3 box that fits the page's room for the canvas, centred, as a desktop window
// fills: the page shows a whole multiple crisp, and any other size sharp (each pixel repeated by
// the whole multiple above, then scaled down smoothly) or, asked for, smoothly.
extern "C" EMSCRIPTEN_KEEPALIVE void web_fit_canvas(int width, int height)
{
    FrameRect box = fit_frame(width, height);
    js_place_canvas(box.x, box.y, box.w, box.h, asked_smooth);
}

int i_start(const char*)
{
    std::memset(key_down, 0, sizeof key_down);
    std::memset(tapped, 0, sizeof tapped);
    std::memset(stick, 0, sizeof stick);
    start_drawing();
    return 0;
}

// Nothing waits here: the page's own events arrive between passes, and a page in the
// background is held by the entry point, which then runs no passes at all.
int i_process_messages(void) { return 0; }

// A back buffer not painted since the last frame put on the canvas: the canvas shows it already.
void i_present(void)
{
    static unsigned version_shown;
    static int shown_any;
    const unsigned* frame = i_screen_pixels();
    unsigned version = screen_version();
    if (shown_any && version == version_shown)
        return;
    version_shown = version;
    shown_any = 1;
    for (int i = 0; i < SCREEN_PIXELS; i++) {
        unsigned p = frame[i];
        canvas_pixels[i] = 0xFF000000u | (p & 0xFFu) << 16 | (p & 0xFF00u) | (p >> 16 & 0xFFu);
    }
    js_put_frame(canvas_pixels);
}

// --- Keys ---

extern "C" EMSCRIPTEN_KEEPALIVE void web_key_event(const char* code, int down)
{
    int k = web_key_code(code);
    if (k < 0)
        return;
    key_down[k] = down ? 1 : 0;
    if (down)
        tapped[k] = 1;
}

extern "C" EMSCRIPTEN_KEEPALIVE void web_text_event(const char* text) { typed_text_add(text); }

void i_take_text(int on) { typed_text_take(on); }

void web_release_keys(void)
{
    std::memset(key_down, 0, sizeof key_down);
    std::memset(tapped, 0, sizeof tapped);
    std::memset(touch_held, 0, sizeof touch_held);
    std::memset(touch_pushed, 0, sizeof touch_pushed);
}

void i_read_keys(unsigned char keys[KEY_COUNT])
{
    for (int k = 0; k < KEY_COUNT; k++)
        keys[k] = key_down[k] | tapped[k];
    std::memset(tapped, 0, sizeof tapped);
}

// --- Pads ---

// Fills held[pad * PAD_BUTTON_COUNT + b] and axes[pad * 2 + a] (-32768..32767) for each pad of
// the standard layout; returns how many pads it read.
EM_JS(int, js_read_pads, (unsigned char* held, int* axes, int most), {
    return Module.vireelPage.readPads(held, axes, most);
});

// From the page, for an on-screen button going down (1) or up (0), by its data-key name.
extern "C" EMSCRIPTEN_KEEPALIVE void web_touch_button(const char* name, int down)
{
    int k = touch_button_named(name);
    if (k < 0)
        return;
    int b = touch_buttons[k].pad_button;
    unsigned char* held = b >= 0 ? &touch_held[b] : &key_down[touch_buttons[k].game_key];
    unsigned char* pushed = b >= 0 ? &touch_pushed[b] : &tapped[touch_buttons[k].game_key];
    *held = down ? 1 : 0;
    if (down)
        *pushed = 1;
}

// From the page when it shows its buttons (a touch screen) or hides them (a key was pressed).
extern "C" EMSCRIPTEN_KEEPALIVE void web_show_touch(int shown) { touch_shown = shown ? 1 : 0; }

int i_touch_in_use(void) { return touch_shown; }

int i_in_browser(void) { return 1; }

// --- Pictures fetched after the first frame ---

static int pictures_arrived;

// From the page once the pictures the title does not need are in the file system (or
// could not be fetched: those then stay missing, as a missing file does on the desktop).
extern "C" EMSCRIPTEN_KEEPALIVE void web_pictures_arrived(void) { pictures_arrived = 1; }

int i_pictures_ready(void) { return pictures_arrived; }

void i_read_pad(unsigned char buttons[PAD_BUTTON_COUNT])
{
    unsigned char held[PAD_MAX * PAD_BUTTON_COUNT] = {};
    int axes[PAD_MAX * STICK_AXES] = {};
    int count = js_read_pads(held, axes, PAD_MAX);
    for (int b = 0; b < PAD_BUTTON_COUNT; b++)
        buttons[b] = touch_held[b] | touch_pushed[b];
    std::memset(touch_pushed, 0, sizeof touch_pushed);
    for (int pad = 0; pad < PAD_MAX; pad++) {
        if (pad >= count) {
            stick[pad][0] = stick[pad][1] = 0;  // unplugged: its stick stands for nothing
            continue;
        }
        for (int b = 0; b < PAD_BUTTON_COUNT; b++)
            buttons[b] |= held[pad * PAD_BUTTON_COUNT + b];
        stick[pad][0] = stick_direction(stick[pad][0], axes[pad * STICK_AXES]);
        stick[pad][1] = stick_direction(stick[pad][1], axes[pad * STICK_AXES + 1]);
        if (stick[pad][0] != 0)
            buttons[stick[pad][0] < 0 ? PAD_LEFT : PAD_RIGHT] = 1;
        if (stick[pad][1] != 0)
            buttons[stick[pad][1] < 0 ? PAD_UP : PAD_DOWN] = 1;
    }
}

// --- Clock ---

void web_set_clock(int ms) { game_clock = ms & 0x7FFFFFFF; }

int i_clock_ms(void) { return game_clock; }

void i_sleep_ms(int ms)
{
    if (ms > 0)
        game_clock = static_cast<int>((static_cast<unsigned>(game_clock) + static_cast<unsigned>(ms)) & 0x7FFFFFFFu);
}

void i_shutdown(void) { stop_drawing(); }
