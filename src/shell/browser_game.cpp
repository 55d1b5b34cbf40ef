// The game's side of the browser's page: the command line it starts with, the name it gives a new player, the replays it is handed.
#include "shell/browser_game.h"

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

#include <sys/stat.h>

enum { GAME_ARGUMENTS_MAX = 5 };

// The folder the page keeps in the browser's storage (IndexedDB) holds the saves.
static const char* game_arguments[GAME_ARGUMENTS_MAX] = {"vireel", "--data-dir", "/save"};
static int game_argument_count = 3;

// The page's server is this run's, as --server is on the desktop.
static void add_server_argument(const char* server_url)
{
    if (!server_url[0])
        return;
    game_arguments[game_argument_count++] = "--server";
    game_arguments[game_argument_count++] = server_url;
}

// A browser player has no settings.ini to edit: one without a name on the ranking gets one the
// page makes up, kept in the settings (and so in the browser's storage) to stay theirs.
static void name_the_player(void (*make_up_name)(char* out, int size))
{
    if (!online_server_set || game_settings.online_name[0])
        return;
    make_up_name(game_settings.online_name, sizeof game_settings.online_name);
    keep_settings();
    online_set_name(game_settings.online_name);
}

int browser_game_open(const char* server_url, void (*make_up_name)(char* out, int size))
{
    add_server_argument(server_url);
    int status = game_open(game_argument_count, game_arguments);
    if (status < 0)
        name_the_player(make_up_name);
    return status;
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

int browser_open_replay(const char* path, int frame, int overlay)
{
    if (!could_be_replay(path))
        return -1;
    finish_loading();  // the playback draws the field at once: its pictures must be in
    return open_replay_paused_at(path, frame, overlay);
}

int browser_take_over_replay(const char* path, int frame)
{
    finish_loading();
    if (open_replay_paused_at(path, frame > 0 ? frame : 1, 1) != 0)
        return -1;
    take_over_theatre();
    return 0;
}

int browser_race_replay(const char* path, int from)
{
    finish_loading();
    return race_replay_file_from(path, from);
}

const char* browser_replay_place(int slot)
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

const char* browser_online_note(int result) { return result ? result_online_note : title_online_note; }
