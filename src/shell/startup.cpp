// The whole program: command line, where the files are, settings, the frame loop, and what is kept at the end.
#include "shell/shell.h"

#include "platform/i_system.h"
#include "platform/install_dirs.h"
#include "save/file_io.h"
#include "save/save_folder.h"
#include "screens/assets.h"
#include "screens/language.h"
#include "screens/daily_entry.h"
#include "screens/help.h"
#include "screens/race.h"
#include "shell/ghost_fetch.h"
#include "screens/playback_screen.h"
#include "screens/sounds.h"
#include "shell/online.h"
#include "shell/options.h"
#include "shell/paths.h"
#include "shell/settings.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// No window is a failure like any other (1); 255 says another copy runs on the folder.
enum { EXIT_OK = 0, EXIT_OUTPUT_FAILED = 1, EXIT_NO_WINDOW = 1, EXIT_USAGE = 2, EXIT_ALREADY_RUNNING = 255 };
enum { LOCALES_MAX = 16 };

static GamePaths game_paths;  // found once at start-up

// The status after --help or --version: an answer that never reached its place (a full disk,
// /dev/full, a closed pipe) is a failure.
static int answer_written(void)
{
    errno = 0;
    if (std::fflush(stdout) == 0 && !std::ferror(stdout))
        return EXIT_OK;
    std::fprintf(stderr, "vireel: cannot write the answer: %s\n", errno ? std::strerror(errno) : "write error");
    return EXIT_OUTPUT_FAILED;
}

// --help, --version or a bad command line: prints what was asked and returns the exit status,
// or -1 when the game should run.
static int answer_command_line(int argc, const char* const* argv)
{
    char message[OPTION_PATH_MAX + 64];
    switch (parse_options(argc, argv, &game_options, message, sizeof message)) {
    case OPTIONS_HELP:
        std::printf("%s%s", options_usage(), options_help());
        return answer_written();
    case OPTIONS_VERSION:
        std::printf("vireel %s\n", VIREEL_VERSION);
        return answer_written();
    case OPTIONS_ERROR:
        std::fprintf(stderr, "vireel: %s\n%s", message, options_usage());
        return EXIT_USAGE;
    default:
        return -1;
    }
}

// The save folder, made now (the game's lock is taken on it), or none, said once on stderr.
static void find_save_folder(void)
{
    if (game_paths.no_home) {
        std::fprintf(stderr, "vireel: no home folder (HOME is unset and the user has none); "
                             "scores, replays and settings will not be kept\n");
        set_save_folder(nullptr);
        return;
    }
    if (set_save_folder(game_paths.save_folder) != 0) {
        std::fprintf(stderr, "vireel: the path of the folder %s is too long; scores and replays will not be kept\n",
                     game_paths.save_folder);
        return;
    }
    if (game_paths.save_folder[0] != '\0' && make_folders(game_paths.save_folder) != 0)
        std::fprintf(stderr, "vireel: cannot make the folder %s; scores and replays will not be kept\n",
                     game_paths.save_folder);
}

// Pictures, the save folder and the settings.
static void find_files(void)
{
    if (find_game_paths(game_options.data_dir, &game_paths) != 0)
        std::fprintf(stderr, "vireel: no %s folder here or beside the program; the pictures will be missing\n",
                     ASSET_FOLDER_NAME);
    set_asset_folder(game_paths.pictures);
    find_save_folder();
    int read_whole = load_settings(game_paths.settings_file, &game_settings) == 0;
    settings_file_is(game_paths.settings_file, game_settings, read_whole);
}

// The settings as they are at the end, while the lock on the folder is still held; only a copy
// that may save does, and only over a file it read whole.
static void keep_settings_at_end(void)
{
    if (keep_settings() == SETTINGS_NOT_WRITTEN)
        std::fprintf(stderr, "vireel: cannot write %s\n", game_paths.settings_file);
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
    i_set_full_screen_fit(game_settings.full_screen_fit);
    if (game_options.scale == 0)
        i_set_window_size(game_settings.window_width, game_settings.window_height);
}

void apply_window_settings(void)
{
    asked_scale = game_settings.scale;
    asked_fullscreen = game_settings.window_mode == WINDOW_MODE_FULLSCREEN;
    i_change_window(asked_scale, asked_fullscreen, game_settings.smooth);
    i_set_full_screen_fit(game_settings.full_screen_fit);
}

// F11 or Alt+Enter switched the window: the settings' mode row shows it, and a later change of
// the window's size keeps it.
void follow_full_screen_switch(void)
{
    int scale = 0, fullscreen = 0, w = 0, h = 0;
    i_window_state(&scale, &fullscreen, &w, &h);
    if (fullscreen == asked_fullscreen)
        return;
    asked_fullscreen = fullscreen;
    game_settings.window_mode = fullscreen ? WINDOW_MODE_FULLSCREEN : WINDOW_MODE_WINDOWED;
}

// --server names the ranking's server for the run, until the player sets one on the settings screen.
static int server_from_command_line;

static const char* online_server_in_use(void)
{
    return server_from_command_line ? game_options.server : game_settings.online_server;
}

void apply_online_settings(void)
{
    online_stop();
    online_start(online_server_in_use(), game_settings.online_name);
}

void apply_online_server_setting(void)
{
    server_from_command_line = 0;
    apply_online_settings();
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

static const char* read_environment(const char* name) { return std::getenv(name); }

// The language of the settings file, else the locale's.
static int settings_language(void)
{
    if (game_settings.language != LANGUAGE_UNSET)
        return game_settings.language;
    char buffer[OPTION_PATH_MAX];
    const char* locales[LOCALES_MAX];
    int count = environment_locales(read_environment, buffer, sizeof buffer, locales, LOCALES_MAX);
    return language_for_locales(locales, count);
}

// The language of this run: --lang, else the settings'.
static int chosen_language(void)
{
    return game_options.language != LANGUAGE_UNSET ? game_options.language : settings_language();
}

void use_language(int language)
{
    use_text_language(language);
    use_fonts_for_language(text_language == LANGUAGE_SOURCE);
    measure_help_lines();
}

void apply_language_setting(void) { use_language(settings_language()); }

int game_open(int argc, const char* const* argv)
{
    int answered = answer_command_line(argc, argv);
    if (answered >= 0)
        return answered;
    find_files();
    open_window_as_asked();
    // Muted from the start, the sound device is not opened at all.
    audio_set_volumes(game_settings.effects_volume, game_settings.music_volume);
    audio_set_muted(game_options.mute || game_settings.mute);
    int started = game_start();
    if (started != START_OK)
        return started == START_LOCKED ? EXIT_ALREADY_RUNNING : EXIT_NO_WINDOW;
    if (saving_allowed())
        remove_stale_settings_temporaries(game_paths.settings_file);
    use_language(chosen_language());
    server_from_command_line = game_options.server[0] != '\0';
    online_start(online_server_in_use(), game_settings.online_name);
    if (game_options.daily)
        ask_daily_game();
    if (game_options.replay_file[0] != '\0') {
        finish_loading();
        open_replay_at_start(game_options.replay_file);
    }
    if (game_options.race_file[0] != '\0') {
        finish_loading();
        if (is_ghost_url(game_options.race_file))
            fetch_ghost(game_options.race_file);
        else
            race_replay_file(game_options.race_file);
    }
    return -1;
}

int game_close(void)
{
    remember_window();
    keep_settings_at_end();
    game_shutdown();
    return EXIT_OK;
}

int game_main(int argc, const char* const* argv)
{
    int answered = game_open(argc, argv);
    if (answered >= 0)
        return answered;
    while (game_pass() == 0) {
    }
    return game_close();
}
