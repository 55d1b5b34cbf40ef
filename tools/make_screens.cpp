// make_screens: every screen of the game drawn on the headless platform, written as PNG pictures
// at twice the frame's size (the README's and docs/screens/ pictures).
//
// usage: make_screens [--lang CODE] OUT_FOLDER      (run from the repository: it reads Vireel_Data
// and tests/golden; the game's files go to a scratch folder that is removed at the end)
#include "platform/i_system.h"
#include "platform/i_video.h"
#include "platform/null/i_null.h"
#include "puzzle/game.h"
#include "save/history.h"
#include "save/replay_file.h"
#include "save/save_folder.h"
#include "save/score_file.h"
#include "screens/help.h"
#include "screens/history_browser.h"
#include "screens/language.h"
#include "screens/playback_screen.h"
#include "screens/result.h"
#include "screens/title.h"
#include "shell/shell.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>
#include <unistd.h>

namespace fs = std::filesystem;

enum { PICTURE_SCALE = 2, STEADY_FRAME_RATE = 60 };

static std::string out_folder;

// The back buffer, each pixel drawn PICTURE_SCALE x PICTURE_SCALE, into OUT_FOLDER/NAME.png.
static void shoot(const char* name)
{
    const unsigned* frame = i_screen_pixels();
    int w = int{SCREEN_WIDTH} * PICTURE_SCALE, h = int{SCREEN_HEIGHT} * PICTURE_SCALE;
    std::vector<unsigned> big(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            big[static_cast<size_t>(y) * w + x] = frame[(y / PICTURE_SCALE) * SCREEN_WIDTH + x / PICTURE_SCALE] | 0xFF000000u;
    std::string path = out_folder + "/" + name + ".png";
    if (i_write_png(path.c_str(), w, h, big.data()) != 0) {
        std::fprintf(stderr, "make_screens: cannot write %s\n", path.c_str());
        std::exit(1);
    }
}

// One pass of the loop with the given key down (0: none), at a steady frame rate.
static void pass(int key = 0)
{
    null_release_all_keys();
    if (key)
        null_set_key(key, 1);
    game_pass();
    fps_value = STEADY_FRAME_RATE;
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
    shoot("title");
    pass(KEY_M);  // the mute note
    pass();
    shoot("title_sound_off");
    pass(KEY_M);
    passes(150);  // until the note has gone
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
        shoot(name);
    }
}

static void game_screens(void)
{
    scene = SCENE_PLAY;
    new_live_game(12345);
    passes(300);
    shoot("play");
    pass(KEY_ESCAPE);
    pass();
    shoot("pause");
    pass(KEY_ESCAPE);
    pass();
}

static void result_screens(void)
{
    scene = SCENE_RESULT;
    score = 12345;
    hi_score = 10000;
    play_frame = 3720;
    result_choice = 4;
    result_save_failed = 0;
    pass();
    shoot("result");
    result_save_failed = 1;
    result_choice = 1;
    pass();
    shoot("result_save_failed");
    result_save_failed = 0;
    play_frame = INPUT_LOG_FRAMES;
    pass();
    shoot("result_too_long");
    play_frame = 0;
}

static void replay_screens(void)
{
    scene = SCENE_REPLAY_SELECT;
    replay_scores[0] = 12345;
    pass();
    shoot("replay_select");
    scene = SCENE_HISTORY;
    open_history_browser();
    pass();
    shoot("history_empty");
    char folder[SAVE_PATH_MAX];
    history_folder_path(folder, sizeof folder);
    fs::create_directories(folder);
    const char* games[] = {"boost_game", "wander_game"};
    for (int i = 0; i < 2; i++) {
        char name[HISTORY_NAME_MAX];
        history_file_name(1797455073LL + 86400LL * i, 100 * (i + 1), name, sizeof name);
        fs::copy_file(std::string("tests/golden/") + games[i] + ".replay", fs::path(folder) / name);
    }
    std::ofstream(fs::path(folder) / "broken.dat") << "not a replay";
    open_history_browser();
    pass();
    shoot("history");
    pass(KEY_Z);  // the newest game plays
    passes(600);
    pass(KEY_SPACE);
    pass();
    shoot("theatre_paused");
    pass(KEY_SPACE);
}

int main(int argc, char** argv)
{
    const char* language = nullptr;
    int at = 1;
    if (argc == 4 && std::strcmp(argv[1], "--lang") == 0) {
        language = argv[2];
        at = 3;
    }
    if (at != argc - 1 || (language && language_of_code(language) < 0)) {
        std::fprintf(stderr, "usage: make_screens [--lang CODE] OUT_FOLDER\n");
        return 2;
    }
    out_folder = argv[at];
    fs::create_directories(out_folder);
    fs::path scratch = fs::temp_directory_path() / ("vireel-screens-" + std::to_string(getpid()));
    fs::create_directories(scratch);
    set_save_folder(scratch.c_str());
    if (game_start() != 0)
        return 1;
    use_language(language ? language_of_code(language) : language_of_code("en"));
    title_screens();
    help_screens();
    game_screens();
    result_screens();
    replay_screens();
    game_shutdown();
    fs::remove_all(scratch);
    return 0;
}
