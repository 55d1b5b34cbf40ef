// The command line: what the player asked for when starting the game.
#pragma once

#include "platform/frame_fit.h"

enum { OPTION_PATH_MAX = 4096, SCALE_MIN = 1 };

// How the window opens; WINDOW_MODE_UNSET leaves it to the settings file.
enum { WINDOW_MODE_UNSET = -1, WINDOW_MODE_WINDOWED = 0, WINDOW_MODE_FULLSCREEN = 1 };

// What parse_options found: run the game, print the help or the version (exit 0), or a usage
// error (exit 2, the message says which argument).
enum { OPTIONS_RUN = 0, OPTIONS_HELP = 1, OPTIONS_VERSION = 2, OPTIONS_ERROR = 3 };

struct GameOptions {
    char data_dir[OPTION_PATH_MAX];     // --data-dir: the folder for saved files and settings; "" when not given
    int scale;                          // --scale N: 1..8, or 0 when not given
    int window_mode;                    // --fullscreen / --windowed, or WINDOW_MODE_UNSET
    int mute;                           // --mute: 1 for no sound at all
    int language;                       // --lang CODE: a compiled language, or LANGUAGE_UNSET when not given
    char replay_file[OPTION_PATH_MAX];  // the one positional argument, a replay to open; "" when none
    char server[OPTION_PATH_MAX];       // --server URL: the ranking's server for this run; "" when not given
    int daily;                          // --daily: 1 to start today's challenge at once
    char race_file[OPTION_PATH_MAX];    // --race FILE: a replay to race at once; "" when not given
};

extern GameOptions game_options;  // written once by game_main from the command line, read by start-up

// With the program's arguments (argv[0] is skipped): fills `out` (defaults
// first) and returns one of OPTIONS_*. On OPTIONS_ERROR, `message` holds one line naming the bad
// argument (no newline).
int parse_options(int argc, const char* const* argv, GameOptions* out, char* message, int message_size);

// The usage lines and the full help, for --help and for errors, naming the compiled languages.
const char* options_usage(void);
const char* options_help(void);
