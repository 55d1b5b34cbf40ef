// The browser's entry point: starts the game and runs its passes from the page's frame callback, 60 a second of wall time.
#include "platform/i_audio.h"
#include "platform/i_net.h"
#include "platform/web/web_platform.h"
#include "puzzle/game.h"
#include "shell/browser_game.h"
#include "shell/shell.h"

#include <emscripten.h>

// A display slower than 15 Hz, or a page that stalled, gets at most this many passes in one
// callback; the rest of the lost time is dropped, never caught up in a burst.
static const double PASSES_PER_SECOND = FRAMES_PER_SECOND;
static const long long MOST_PASSES_PER_CALLBACK = 4;

static char server_url[NET_URL_MAX];  // the ranking's server the page names, "" for none

static double wall_origin;  // wall time, ms, at which pass 0 was due
static long long passes_run;
static int page_active = 1;  // 0 while the page is in the background
static int automatic = 1;    // 0 while a test or benchmark runs the passes itself
static int game_over;        // 1 once the loop has ended

EM_JS(void, js_game_ended, (int status), { Module.vireelPage.gameEnded(status); });

static void run_pass(void)
{
    if (game_over)
        return;
    if (game_pass() != 0) {
        game_over = 1;
        js_game_ended(game_close());
    }
    passes_run++;
}

// Wall time as a schedule of passes: the passes due since the origin are run; at 120 or 144 Hz
// most callbacks run one pass or none, at 30 Hz two.
static void frame_callback(void)
{
    if (!automatic || !page_active || game_over)
        return;
    double now = emscripten_get_now();
    long long due = static_cast<long long>((now - wall_origin) * PASSES_PER_SECOND / 1000.0) + 1 - passes_run;
    if (due > MOST_PASSES_PER_CALLBACK) {
        wall_origin += (due - MOST_PASSES_PER_CALLBACK) * 1000.0 / PASSES_PER_SECOND;
        due = MOST_PASSES_PER_CALLBACK;
    }
    for (long long k = 0; k < due; k++)
        run_pass();
}

// The schedule starts again from now: whatever time went by (a page in the background, a
// test stepping by hand) is not caught up.
static void restart_schedule(void)
{
    wall_origin = emscripten_get_now() - passes_run * 1000.0 / PASSES_PER_SECOND;
}

// The page in the background holds the game and its sound, as a window without the focus
// does on the desktop; back in front, it goes on from where it stood.
extern "C" EMSCRIPTEN_KEEPALIVE void web_set_active(int active)
{
    if (active == page_active)
        return;
    page_active = active;
    web_release_keys();
    i_audio_hold(active ? 0 : 1);
    if (active)
        restart_schedule();
}

// Tests and benchmarks: 0 stops the frame callback's passes, 1 lets it run them again.
extern "C" EMSCRIPTEN_KEEPALIVE void web_set_automatic(int on)
{
    automatic = on;
    if (on)
        restart_schedule();
}

// Tests and benchmarks: runs `count` passes now. Returns 1 while the game goes on.
extern "C" EMSCRIPTEN_KEEPALIVE int web_run_passes(int count)
{
    for (int k = 0; k < count && !game_over; k++)
        run_pass();
    return game_over ? 0 : 1;
}

// What the page hands the game (shell/browser_game.h says what each does).
extern "C" EMSCRIPTEN_KEEPALIVE int web_open_replay(const char* path, int frame, int overlay)
{
    return browser_open_replay(path, frame, overlay);
}

extern "C" EMSCRIPTEN_KEEPALIVE int web_take_over_replay(const char* path, int frame)
{
    return browser_take_over_replay(path, frame);
}

extern "C" EMSCRIPTEN_KEEPALIVE int web_race_replay(const char* path, int from) { return browser_race_replay(path, from); }

extern "C" EMSCRIPTEN_KEEPALIVE const char* web_replay_place(int slot) { return browser_replay_place(slot); }

extern "C" EMSCRIPTEN_KEEPALIVE const char* web_online_note(int result) { return browser_online_note(result); }

// The page's settings for this run, read before the game starts: the clock's first value
// (tests give a fixed one; else the time of day, so each page seeds its games differently) and
// the ranking's server (the one that served the page, if any).
EM_JS(int, js_first_clock, (void), { return Module.vireelPage.firstClock(); });
EM_JS(int, js_automatic, (void), { return Module.vireelPage.automatic() ? 1 : 0; });
EM_JS(void, js_server_url, (char* out, int size), { stringToUTF8(Module.vireelPage.serverUrl(), out, size); });
EM_JS(void, js_player_name, (char* out, int size), { stringToUTF8(Module.vireelPage.playerName(), out, size); });
EM_JS(void, js_game_started, (void), { Module.vireelPage.gameStarted(); });

// The name the page makes up for a player the ranking does not know yet.
static void make_up_player_name(char* out, int size) { js_player_name(out, size); }

int main()
{
    web_set_clock(js_first_clock());
    automatic = js_automatic();
    js_server_url(server_url, sizeof server_url);
    int status = browser_game_open(server_url, make_up_player_name);
    if (status >= 0) {
        game_over = 1;
        js_game_ended(status);
        return status;
    }
    restart_schedule();
    emscripten_set_main_loop(frame_callback, 0, 0);
    js_game_started();
    return 0;
}
