// The whole program: command line, where the files are, settings, the frame loop, and what is kept at the end.
#include "shell/shell.h"

#include "platform/i_system.h"
#include "save/save_folder.h"
#include "screens/assets.h"
#include "screens/playback_screen.h"
#include "screens/sounds.h"
#include "shell/options.h"
#include "shell/paths.h"
#include "shell/settings.h"

#include <cstdio>

enum { EXIT_OK = 0, EXIT_USAGE = 2, EXIT_CANNOT_START = 255 };

static GamePaths game_paths;     // found once at start-up
static Settings loaded_settings;  // settings.ini as read, to tell whether anything changed

// --help, --version or a bad command line: prints what was asked and returns the exit status,
// or -1 when the game should run.
static int answer_command_line(int argc, const char* const* argv)
{
    char message[OPTION_PATH_MAX + 64];
    switch (parse_options(argc, argv, &game_options, message, sizeof message)) {
    case OPTIONS_HELP:
        std::printf("%s%s", options_usage, options_help);
        return EXIT_OK;
    case OPTIONS_VERSION:
        std::printf("vireel %s\n", VIREEL_VERSION);
        return EXIT_OK;
    case OPTIONS_ERROR:
        std::fprintf(stderr, "vireel: %s\n%s", message, options_usage);
        return EXIT_USAGE;
    default:
        return -1;
    }
}

// Pictures, the save folder (made now: the game's lock lives there) and the settings.
static void find_files(void)
{
    if (find_game_paths(game_options.data_dir, &game_paths) != 0)
        std::fprintf(stderr, "vireel: no Vireel_Data folder here or beside the program; the pictures will be missing\n");
    set_asset_folder(game_paths.pictures);
    if (game_paths.save_folder[0] != '\0' && make_folders(game_paths.save_folder) != 0)
        std::fprintf(stderr, "vireel: cannot make the folder %s; scores and replays will not be kept\n",
                     game_paths.save_folder);
    set_save_folder(game_paths.save_folder);
    load_settings(game_paths.settings_file, &game_settings);
    loaded_settings = game_settings;
}

// The command line over the settings for this run only; the window's own changes are kept at the end.
static int asked_scale;
static int asked_fullscreen;

static void open_window_as_asked(void)
{
    asked_scale = game_options.scale != 0 ? game_options.scale : game_settings.scale;
    int mode = game_options.window_mode != WINDOW_MODE_UNSET ? game_options.window_mode : game_settings.window_mode;
    asked_fullscreen = mode == WINDOW_MODE_FULLSCREEN;
    i_set_window_options(asked_scale, asked_fullscreen, game_settings.smooth);
    if (game_options.scale == 0)
        i_set_window_size(game_settings.window_width, game_settings.window_height);
}

// What the player did to the window (a resize, a switch of mode) goes into the settings.
static void remember_window(void)
{
    int scale = 0;
    int fullscreen = 0;
    int w = 0;
    int h = 0;
    i_window_state(&scale, &fullscreen, &w, &h);
    if (scale != asked_scale)
        game_settings.scale = scale;
    if (w > 0 && h > 0) {
        game_settings.window_width = w;
        game_settings.window_height = h;
    }
    if (fullscreen != asked_fullscreen)
        game_settings.window_mode = fullscreen ? WINDOW_MODE_FULLSCREEN : WINDOW_MODE_WINDOWED;
}

int game_main(int argc, const char* const* argv)
{
    int answered = answer_command_line(argc, argv);
    if (answered >= 0)
        return answered;
    find_files();
    open_window_as_asked();
    // Muted from the start, the sound device is not opened at all.
    audio_set_volumes(game_settings.effects_volume, game_settings.music_volume);
    audio_set_muted(game_options.mute);
    if (game_start() != 0)
        return EXIT_CANNOT_START;
    if (game_options.replay_file[0] != '\0') {
        finish_loading();
        open_replay_at_start(game_options.replay_file);
    }
    while (game_pass() == 0) {
    }
    remember_window();
    game_shutdown();
    if (save_settings(game_paths.settings_file, loaded_settings, game_settings) != 0)
        std::fprintf(stderr, "vireel: cannot write %s\n", game_paths.settings_file);
    return EXIT_OK;
}
