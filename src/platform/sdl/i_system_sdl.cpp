// The real platform over SDL2: the window, its messages, the keyboard and the clock.
#include "platform/i_system.h"

#include "platform/i_audio.h"
#include "platform/i_video.h"
#include "platform/draw_internal.h"
#include "platform/frame_fit.h"
#include "platform/sdl/sdl_keys.h"
#include "platform/sdl/sdl_pad.h"
#include "platform/sdl/sdl_present.h"
#include "platform/typed_text.h"

#include <SDL.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <csignal>

enum { ICON_SIZE = 32 };

// The window icon, 0xAARRGGBB row by row.
static const unsigned icon_pixels[ICON_SIZE * ICON_SIZE] = {
#include "platform/sdl/icon_pixels.inc"
};

static SDL_Window* window;
static int pads_waiting;  // pads are looked for after the first frame: the title shows sooner

// How the window opens (i_set_window_options), and the windowed size it has now.
static int asked_scale;
static int asked_fullscreen;
static int asked_smooth;
static int asked_fit;  // FULL_SCREEN_SHARP or FULL_SCREEN_WHOLE
static int asked_w;  // the size the player left the window at last time, or 0
static int asked_h;
static int opened_w;
static int opened_h;
static int windowed_w;
static int windowed_h;
static int fullscreen;

// What the window has been through; the game stands still while it is minimised, or has lost
// the keyboard focus after having had it (a window that never had the focus, as on a bare X
// server without a window manager, runs normally).
static int window_closed;
static int window_minimised;
static int had_focus;
static int has_focus;

// Keys that went down since the last key snapshot. A tap shorter than a frame is over before the
// snapshot is taken; it still shows as down in that one snapshot, so no press is lost.
static Uint8 tapped[SDL_NUM_SCANCODES];
static Uint8 key_state[SDL_NUM_SCANCODES];  // the snapshot with the taps in it

// --- The window ---

static void set_window_icon(void)
{
    SDL_Surface* icon = SDL_CreateRGBSurfaceFrom(const_cast<unsigned*>(icon_pixels), ICON_SIZE, ICON_SIZE, 32,
                                                 ICON_SIZE * 4, 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000);
    if (!icon)
        return;
    SDL_SetWindowIcon(window, icon);
    SDL_FreeSurface(icon);
}

// A display that reports no refresh rate (a virtual X server such as Xvfb) has no vertical
// blank to wait for.
static int display_has_vertical_blank(void)
{
    SDL_DisplayMode mode;
    int display = SDL_GetWindowDisplayIndex(window);
    return SDL_GetDesktopDisplayMode(display < 0 ? 0 : display, &mode) == 0 && mode.refresh_rate > 0;
}

// SDL turns SIGINT and SIGTERM into a quit event; a hang-up (the terminal or the session
// going away) should end the game the same way, so that the scores are still saved.
static void hang_up_as_terminate(int) { raise(SIGTERM); }

static void end_on_hang_up(void)
{
    struct sigaction current;
    if (sigaction(SIGHUP, nullptr, &current) != 0 || current.sa_handler != SIG_DFL)
        return;  // ignored on purpose (nohup) or already handled
    struct sigaction forward = {};
    forward.sa_handler = hang_up_as_terminate;
    sigemptyset(&forward.sa_mask);
    sigaction(SIGHUP, &forward, nullptr);
}

static void restore_hang_up(void)
{
    struct sigaction current;
    if (sigaction(SIGHUP, nullptr, &current) == 0 && current.sa_handler == hang_up_as_terminate)
        signal(SIGHUP, SIG_DFL);
}

// With no display to show on, SDL falls back on drivers that draw nowhere; a game running
// there could be neither seen nor closed.
static int display_is_real(void)
{
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver && std::strcmp(driver, "offscreen") != 0 && std::strcmp(driver, "dummy") != 0;
}

// The usable desktop of the display the window is on (the first before it opens); 0 when unknown.
static int usable_desktop(SDL_Rect* usable)
{
    int display = window ? SDL_GetWindowDisplayIndex(window) : 0;
    return SDL_GetDisplayUsableBounds(display < 0 ? 0 : display, usable) == 0;
}

int i_largest_window_scale(void)
{
    SDL_Rect usable;
    return usable_desktop(&usable) ? whole_scale_of_size(usable.w, usable.h) : 1;
}

// The scale asked for, as far as the desktop has room for it, or the one that fits the desktop.
static int opening_scale(void)
{
    SDL_Rect usable;
    if (!usable_desktop(&usable))
        return asked_scale > 0 ? asked_scale : 1;
    int largest = whole_scale_of_size(usable.w, usable.h);
    if (asked_scale > 0)
        return asked_scale < largest ? asked_scale : largest;
    return scale_for_desktop(usable.w, usable.h);
}

static void show_pointer(void) { SDL_ShowCursor(fullscreen ? SDL_DISABLE : SDL_ENABLE); }

// Why no window opened, on stderr: a start that fails says so, as the instance lock's does.
static int say_no_window(const char* why)
{
    std::fprintf(stderr, "vireel: cannot open a window: %s\n", why && why[0] ? why : "no reason given");
    return -1;
}

static int open_window(const char* title)
{
    if (SDL_Init(SDL_INIT_VIDEO) != 0)
        return say_no_window(SDL_GetError());
    if (!display_is_real())
        return say_no_window("no display (SDL's video driver draws nowhere)");
    pads_waiting = 1;
    end_on_hang_up();
    int scale = opening_scale();
    bool sized = asked_w >= SCREEN_WIDTH && asked_h >= SCREEN_HEIGHT;
    windowed_w = opened_w = sized ? asked_w : SCREEN_WIDTH * scale;
    windowed_h = opened_h = sized ? asked_h : SCREEN_HEIGHT * scale;
    fullscreen = asked_fullscreen;
    Uint32 flags = SDL_WINDOW_SHOWN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI |
                   (fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    window = SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, windowed_w, windowed_h, flags);
    if (!window)
        return say_no_window(SDL_GetError());
    SDL_SetWindowMinimumSize(window, SCREEN_WIDTH, SCREEN_HEIGHT);
    set_window_icon();
    show_pointer();
    // SDL takes text from the start; the game only while a screen asks (i_take_text), so an
    // input method never stands between the player and the game's keys.
    SDL_StopTextInput();
    present_set_full_screen_fit(asked_fit);
    // The GPU scales where the display has a vertical blank to wait for; elsewhere (a virtual X
    // server such as Xvfb) there is no GPU worth loading.
    return present_open(window, display_has_vertical_blank(), asked_smooth);
}

void i_set_window_options(int scale, int full, int smooth)
{
    asked_scale = scale;
    asked_fullscreen = full;
    asked_smooth = smooth;
}

void i_set_full_screen_fit(int fit)
{
    asked_fit = fit;
    if (window)
        present_set_full_screen_fit(fit);
}

void i_set_window_size(int w, int h)
{
    asked_w = w;
    asked_h = h;
}

// A window opened at a remembered size keeps reporting it, so it reopens there again.
void i_window_state(int* scale, int* full, int* w, int* h)
{
    bool chosen = windowed_w != opened_w || windowed_h != opened_h || (asked_w > 0 && asked_h > 0);
    *scale = asked_scale;
    *full = fullscreen;
    *w = chosen ? windowed_w : 0;
    *h = chosen ? windowed_h : 0;
}

// F11 and Alt+Enter: desktop full screen and back, the pointer hidden while in full screen.
static void switch_full_screen(void);

// The windowed size follows a new scale at once; a player's own resize is then forgotten.
void i_change_window(int scale, int full, int smooth)
{
    i_set_window_options(scale, full, smooth);
    if (!window)
        return;
    present_set_smooth(smooth);
    if (!full && fullscreen)
        switch_full_screen();  // out of full screen first, so the window takes the size set below
    int wanted = opening_scale();
    if (SCREEN_WIDTH * wanted != opened_w) {
        windowed_w = opened_w = SCREEN_WIDTH * wanted;
        windowed_h = opened_h = SCREEN_HEIGHT * wanted;
        asked_w = asked_h = 0;
        SDL_SetWindowSize(window, windowed_w, windowed_h);  // in full screen: the size it returns to
    }
    if (full != fullscreen)
        switch_full_screen();
}

static void switch_full_screen(void)
{
    if (SDL_SetWindowFullscreen(window, fullscreen ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP) != 0)
        return;
    fullscreen = !fullscreen;
    show_pointer();
    present_window_resized();
}

static int is_full_screen_key(const SDL_KeyboardEvent& key)
{
    if (key.repeat)
        return 0;
    return key.keysym.scancode == SDL_SCANCODE_F11 ||
           (key.keysym.scancode == SDL_SCANCODE_RETURN && (key.keysym.mod & KMOD_ALT) != 0);
}

static void close_window(void)
{
    sdl_pad_close_all();
    present_close();
    if (window)
        SDL_DestroyWindow(window);
    window = nullptr;
    restore_hang_up();
    SDL_Quit();
}

int i_start(const char* title)
{
    window_closed = 0;
    window_minimised = 0;
    had_focus = 0;
    has_focus = 0;
    if (open_window(title ? title : "") != 0) {
        close_window();
        return -1;
    }
    start_drawing();
    return 0;
}

// --- Messages ---

static void handle_window_event(const SDL_WindowEvent& event)
{
    switch (event.event) {
    case SDL_WINDOWEVENT_CLOSE:
        window_closed = 1;
        break;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        // A size while in full screen is the desktop's, not the player's choice of window size.
        if (!(SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN)) {
            windowed_w = event.data1;
            windowed_h = event.data2;
        }
        present_window_resized();
        break;
    case SDL_WINDOWEVENT_EXPOSED:
        present_window_exposed();
        break;
    case SDL_WINDOWEVENT_MINIMIZED:
        window_minimised = 1;
        break;
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_MAXIMIZED:
        window_minimised = 0;
        break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        had_focus = 1;
        has_focus = 1;
        break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
        has_focus = 0;
        break;
    default:
        break;
    }
}

// SIGINT, SIGTERM and (through end_on_hang_up) SIGHUP arrive as SDL_QUIT, so a logout ends
// the game the normal way.
static void handle_event(const SDL_Event& event)
{
    if (event.type == SDL_KEYDOWN && !event.key.repeat && event.key.keysym.scancode < SDL_NUM_SCANCODES)
        tapped[event.key.keysym.scancode] = 1;
    if (event.type == SDL_KEYDOWN && is_full_screen_key(event.key))
        switch_full_screen();
    if (event.type == SDL_TEXTINPUT)
        typed_text_add(event.text.text);
    sdl_pad_event(event);
    if (event.type == SDL_QUIT)
        window_closed = 1;
    else if (event.type == SDL_WINDOWEVENT)
        handle_window_event(event.window);
}

static int window_inactive(void) { return window_minimised || (had_focus && !has_focus); }

int i_process_messages(void)
{
    SDL_Event event;
    while (SDL_PollEvent(&event))
        handle_event(event);
    if (window_closed || !window_inactive())
        return window_closed ? -1 : 0;
    // Sleep in the event queue, not in a loop, until the window is back or closed; the sound
    // stands still with the game.
    i_audio_hold(1);
    while (!window_closed && window_inactive() && SDL_WaitEvent(&event))
        handle_event(event);
    i_audio_hold(0);
    return window_closed ? -1 : 0;
}

// Pads are optional: a machine without the game controller subsystem still plays from the
// keyboard. Pads already plugged in arrive as events once it starts.
void i_present(void)
{
    present_frame(i_screen_pixels(), screen_version());
    if (pads_waiting) {
        pads_waiting = 0;
        SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);
    }
}

void i_read_keys(unsigned char keys[KEY_COUNT])
{
    int count = 0;
    const Uint8* state = SDL_GetKeyboardState(&count);
    if (count > SDL_NUM_SCANCODES)
        count = SDL_NUM_SCANCODES;
    for (int k = 0; k < count; k++)
        key_state[k] = state[k] | tapped[k];
    std::memset(tapped, 0, sizeof tapped);
    sdl_keys_to_dik(key_state, count, keys);
}

void i_take_text(int on)
{
    typed_text_take(on);
    if (!window)
        return;
    if (on)
        SDL_StartTextInput();
    else
        SDL_StopTextInput();
}

// --- Clock ---

// A desktop window: the keyboard and pads, and a settings file and command line of its own.
int i_in_browser(void) { return 0; }

int i_touch_in_use(void) { return 0; }

int i_pictures_ready(void) { return 1; }

int i_clock_ms(void)
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    long long ms = static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
    return static_cast<int>(ms & 0x7FFFFFFF);
}

// Sleeps to an absolute deadline, so a signal that wakes it early does not shorten the sleep.
void i_sleep_ms(int ms)
{
    if (ms <= 0)
        return;
    timespec deadline;
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    deadline.tv_sec += ms / 1000;
    deadline.tv_nsec += static_cast<long>(ms % 1000) * 1000000;
    if (deadline.tv_nsec >= 1000000000) {
        deadline.tv_sec++;
        deadline.tv_nsec -= 1000000000;
    }
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {
    }
}

void i_shutdown(void)
{
    stop_drawing();
    close_window();
}
