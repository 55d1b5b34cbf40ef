// The browser's entry point: starts the game and runs its passes from the page's frame callback, 60 a second of wall time.
#include "platform/i_audio.h"
#include "platform/i_net.h"
#include "platform/web/web_platform.h"
#include "puzzle/controls.h"
#include "puzzle/game.h"
#include "save/history.h"
#include "save/replay_file.h"
#include "save/save_folder.h"
#include "save/score_file.h"
#include "screens/daily_entry.h"
#include "screens/playback_screen.h"
#include "screens/race.h"
#include "screens/takeover.h"
#include "shell/online.h"
#include "shell/settings.h"
#include "shell/shell.h"

#include <emscripten.h>

#include <cstring>
#include <sys/stat.h>

// A display slower than 15 Hz, or a page that stalled, gets at most this many passes in one
// callback; the rest of the lost time is dropped, never caught up in a burst.
static const double PASSES_PER_SECOND = FRAMES_PER_SECOND;
static const long long MOST_PASSES_PER_CALLBACK = 4;

enum { GAME_ARGUMENTS_MAX = 5 };

static char server_url[NET_URL_MAX];  // the ranking's server the page names, "" for none
static const char* game_arguments[GAME_ARGUMENTS_MAX] = {"vireel", "--data-dir", "/save"};
static int game_argument_count = 3;

static double wall_origin;  // wall time, ms, at which pass 0 was due
static long long passes_run;
static int page_active = 1;  // 0 while the page is in the background
static int automatic = 1;    // 0 while a test or benchmark runs the passes itself
static int game_over;        // 1 once the loop has ended

EM_JS(void, js_game_ended, (int status), { Module.vireelPage.gameEnded(status); });

// The desktop writes the score file when the program ends; a page is never told it ends, so the
// file is written on the pass whose scores changed (a write into memory, which the page copies
// to IndexedDB later).
enum { KEPT_SCORES = 1 + REPLAY_SLOTS };
static int kept_scores[KEPT_SCORES];  // the best score, then each slot's, as last in the file

static void current_scores(int scores[KEPT_SCORES])
{
    scores[0] = hi_score;
    for (int slot = 0; slot < REPLAY_SLOTS; slot++)
        scores[1 + slot] = replay_scores[slot];
}

static void keep_changed_scores(void)
{
    int now[KEPT_SCORES];
    current_scores(now);
    if (std::memcmp(now, kept_scores, sizeof now) == 0)
        return;
    std::memcpy(kept_scores, now, sizeof now);
    write_save_data();
}

static void run_pass(void)
{
    if (game_over)
        return;
    if (game_pass() != 0) {
        game_over = 1;
        js_game_ended(game_close());
    } else {
        keep_changed_scores();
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

// A file handed to the page (a link, a dropped or picked file) is played only when the game
// could have written it: a replay's size, a log of the game's keys alone and a seed the clock
// gives (31 bits). Anything else (a text, a picture, random bytes) would play as some game.
static int could_be_replay(const char* path)
{
    struct stat info;
    const unsigned char* log = nullptr;
    int seed = 0;
    if (stat(path, &info) != 0 || info.st_size != REPLAY_FILE_BYTES || read_replay_log(path, &log, &seed) != REPLAY_FILE_BYTES ||
        seed < 0)
        return 0;
    for (int k = 0; k < INPUT_LOG_FRAMES; k++)
        if (log[k] & ~LOG_KEYS)
            return 0;
    return 1;
}

// A replay file the page put at `path`: its playback from the start, or paused at `frame` (1
// and up) when frame > 0, the overlay shown unless `overlay` is 0. Returns 0, or -1 when the
// file is no replay (the game goes on as it was).
extern "C" EMSCRIPTEN_KEEPALIVE int web_open_replay(const char* path, int frame, int overlay)
{
    if (!could_be_replay(path))
        return -1;
    finish_loading();  // the playback draws the field at once: its pictures must be in
    return open_replay_paused_at(path, frame, overlay);
}

// A linked replay taken over at `frame` (1 and up): the game goes on live from there, a practice.
extern "C" EMSCRIPTEN_KEEPALIVE int web_take_over_replay(const char* path, int frame)
{
    finish_loading();
    if (open_replay_paused_at(path, frame > 0 ? frame : 1, 1) != 0)
        return -1;
    take_over_theatre();
    return 0;
}

// A linked replay raced from frame `from` (0: from its start): its ghost beside a live game.
extern "C" EMSCRIPTEN_KEEPALIVE int web_race_replay(const char* path, int from)
{
    finish_loading();
    return race_replay_file_from(path, from);
}

// The page's download list: the path of replay slot `slot` (1..REPLAY_SLOTS), or of the history
// folder for slot 0; "" when there is none.
extern "C" EMSCRIPTEN_KEEPALIVE const char* web_replay_place(int slot)
{
    static char path[SAVE_PATH_MAX];
    char name[64];
    path[0] = '\0';
    if (slot == 0) {
        if (history_folder_path(path, sizeof path) != 0)
            path[0] = '\0';
    } else if (slot < 1 || slot > REPLAY_SLOTS || replay_file_name(slot, name, sizeof name) != 0 ||
               save_path(name, path, sizeof path) != 0) {
        path[0] = '\0';
    }
    return path;
}

// Tests: the line the title (0) or the result screen (1) shows of the daily challenge and the ranking.
extern "C" EMSCRIPTEN_KEEPALIVE const char* web_online_note(int result)
{
    return result ? result_online_note : title_online_note;
}

// The page's settings for this run, read before the game starts: the clock's first value
// (tests give a fixed one; else the time of day, so each page seeds its games differently) and
// the ranking's server (the one that served the page, if any).
EM_JS(int, js_first_clock, (void), { return Module.vireelPage.firstClock(); });
EM_JS(int, js_automatic, (void), { return Module.vireelPage.automatic() ? 1 : 0; });
EM_JS(void, js_server_url, (char* out, int size), { stringToUTF8(Module.vireelPage.serverUrl(), out, size); });
EM_JS(void, js_player_name, (char* out, int size), { stringToUTF8(Module.vireelPage.playerName(), out, size); });
EM_JS(void, js_game_started, (void), { Module.vireelPage.gameStarted(); });

// The page's server is this run's, as --server is on the desktop.
static void add_server_argument(void)
{
    js_server_url(server_url, sizeof server_url);
    if (!server_url[0])
        return;
    game_arguments[game_argument_count++] = "--server";
    game_arguments[game_argument_count++] = server_url;
}

// A browser player has no settings.ini to edit: one without a name on the ranking gets one the
// page makes up, kept in the settings (and so in the browser's storage) to stay theirs.
static void name_the_player(void)
{
    if (!online_server_set || game_settings.online_name[0])
        return;
    js_player_name(game_settings.online_name, sizeof game_settings.online_name);
    keep_settings();
    online_set_name(game_settings.online_name);
}

int main()
{
    web_set_clock(js_first_clock());
    automatic = js_automatic();
    add_server_argument();
    int status = game_open(game_argument_count, game_arguments);
    if (status >= 0) {
        game_over = 1;
        js_game_ended(status);
        return status;
    }
    name_the_player();
    current_scores(kept_scores);  // as read from the file: nothing to write yet
    restart_schedule();
    emscripten_set_main_loop(frame_callback, 0, 0);
    js_game_started();
    return 0;
}
