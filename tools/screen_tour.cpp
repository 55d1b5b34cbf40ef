// The screen tour: every screen of the game reached on the headless platform, one after another.
#include "screen_tour.h"

#include "platform/i_video.h"
#include "platform/null/i_null.h"
#include "puzzle/game.h"
#include "save/history.h"
#include "save/replay_file.h"
#include "save/save_folder.h"
#include "save/score_file.h"
#include "screens/help.h"
#include "screens/history_browser.h"
#include "screens/daily_entry.h"
#include "screens/pause.h"
#include "screens/race.h"
#include "screens/result.h"
#include "screens/title.h"
#include "shell/settings_screen.h"
#include "shell/shell.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

static ScreenShown at_screen;  // the caller's, for the tour under way
static std::string golden_folder;

// One pass of the loop with the given key down (0: none), at the steady frame rate.
static void pass(int key = 0)
{
    null_release_all_keys();
    if (key)
        null_set_key(key, 1);
    game_pass();
    fps_value = FRAMES_PER_SECOND;
}

static void passes(int count)
{
    for (int i = 0; i < count; i++)
        pass();
}

static void title_screens(void)
{
    scene = SCENE_TITLE;
    title_frame = 1000;
    title_choice = 2;
    passes(2);
    at_screen("title");
    pass(KEY_M);  // the mute note
    pass();
    at_screen("title_sound_off");
    pass(KEY_M);
    passes(150);  // until the note has gone
    // With a server, and today's board holding games: the day's game and its two races offered.
    online_server_set = 1;
    daily_board_has_games = 1;
    pass();
    at_screen("title_daily_races");
    online_server_set = 0;
    daily_board_has_games = 0;
}

static void help_screens(void)
{
    for (int page = 0; page < HELP_PAGE_COUNT; page++) {
        scene = SCENE_HELP;
        help_page = page;
        help_tick = 1000;
        pass();
        char name[16];
        std::snprintf(name, sizeof name, "help%d", page + 1);
        at_screen(name);
    }
    help_page = HELP_PAGE_COUNT;  // the controls, after the five
    pass();
    at_screen("help6");
}

static void game_screens(void)
{
    scene = SCENE_PLAY;
    new_live_game(12345);
    passes(300);
    at_screen("play");
    pass(KEY_ESCAPE);
    pass();
    at_screen("pause");
    pass(KEY_Q);
    pass();
    at_screen("pause_quit");
    pass(KEY_X);  // no: the pause goes on
    pass();
    pass(KEY_ESCAPE);
    pass();
    time_limit = play_frame + 1;  // the clock runs out at once
    passes(60);
    at_screen("time_up");
}

static void result_screens(void)
{
    scene = SCENE_RESULT;
    score = 12345;
    hi_score = 10000;
    play_frame = 3720;
    result_choice = 4;
    result_save_failed = 0;
    result_figures = GameFigures{12345, 7, 2, 31, 180, 92 * FRAMES_PER_SECOND + 30};
    pass();
    at_screen("result");
    result_save_failed = 1;
    result_choice = 1;
    pass();
    at_screen("result_save_failed");
    result_save_failed = 0;
    play_frame = INPUT_LOG_FRAMES;
    pass();
    at_screen("result_too_long");
    play_frame = 3720;
    replay_scores[0] = 23456;
    result_asking = 1;
    pass();
    at_screen("result_replace");
    result_asking = 0;
    play_frame = 0;
}

static void replay_screens(void)
{
    scene = SCENE_REPLAY_SELECT;
    replay_scores[0] = 12345;
    pass();
    at_screen("replay_select");
    scene = SCENE_HISTORY;
    open_history_browser();
    pass();
    at_screen("history_empty");
    char folder[SAVE_PATH_MAX];
    history_folder_path(folder, sizeof folder);
    fs::create_directories(folder);
    const char* games[] = {"boost_game", "wander_game"};
    for (int i = 0; i < 2; i++) {
        char name[HISTORY_NAME_MAX];
        history_file_name(1797455073LL + 86400LL * i, 100 * (i + 1), name, sizeof name);
        fs::copy_file(golden_folder + "/" + games[i] + ".replay", fs::path(folder) / name);
    }
    char quit_name[HISTORY_NAME_MAX];  // a game given up, the oldest: its line shows the quit mark
    history_file_name(1797455073LL - 86400LL, 50, quit_name, sizeof quit_name);
    std::string quit = quit_name;
    fs::copy_file(golden_folder + "/wander_game.replay", fs::path(folder) / quit.replace(quit.size() - 4, 4, "_quit.dat"));
    std::ofstream(fs::path(folder) / "broken.dat") << "not a replay";
    open_history_browser();
    pass();
    at_screen("history");
    pass(KEY_DOWN);  // past the broken file, listed first
    pass(KEY_Z);     // the newest game plays
    pass();
    at_screen("theatre_keys");  // its keys for the first seconds
    passes(600);
    pass(KEY_SPACE);
    pass();
    at_screen("theatre_paused");
    pass(KEY_SPACE);
    pass(KEY_RIGHT);
    at_screen("theatre_fast");
    pass(KEY_ESCAPE);
    pass(KEY_Q);
    pass();
    at_screen("theatre_quit");
    pass(KEY_X);
    pass();
    pass(KEY_ESCAPE);
    pass();
}

// The settings: the rows from the top, scrolled to the last, a name being typed; the list of keys.
static void settings_screens(void)
{
    scene = SCENE_SETTINGS;
    settings_choice = 0;
    pass();
    at_screen("settings");
    settings_choice = settings_row_count() - 1;
    pass();
    at_screen("settings_end");
    settings_choice = settings_row_of("ランキングでの名前");
    pass(KEY_Z);
    null_type_text("Zoë");
    passes(2);  // the screen is drawn before it reads what was typed
    at_screen("settings_typing");
    pass(KEY_ESCAPE);
    settings_choice = settings_row_of("キー：上");
    pass(KEY_Z);
    pass();
    at_screen("settings_binding");
    passes(300);  // no key: the binding gives up
    scene = SCENE_KEY_LIST;
    pass();
    at_screen("key_list");
}

void tour_screens(const char* golden, ScreenShown shown)
{
    at_screen = shown;
    golden_folder = golden;
    title_screens();
    help_screens();
    game_screens();
    result_screens();
    settings_screens();
    replay_screens();
}
