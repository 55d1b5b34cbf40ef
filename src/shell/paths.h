// Where the game's files are: its pictures, its saved files and its settings file.
#pragma once

#include "shell/options.h"

// What the places depend on, gathered by find_game_paths (tests fill it themselves).
struct PathInputs {
    const char* exe_path;         // the game's own program file; "" when unknown
    const char* data_dir;         // --data-dir; "" when not given
    const char* xdg_data_home;    // the environment's values; nullptr when unset
    const char* xdg_config_home;
    const char* home;
};

struct GamePaths {
    char pictures[OPTION_PATH_MAX];       // the folder holding Vireel_Data; "" for the working folder
    char save_folder[OPTION_PATH_MAX];    // for set_save_folder; "" for the working folder
    char settings_file[OPTION_PATH_MAX];  // settings.ini with its folder
    int no_home;  // 1: the files belong in a home folder and there is none; nothing is kept
};

// The places from `in`: find_game_paths gives this process's, tests their own working folder.
// Pictures: ./Vireel_Data when the working folder holds one (a run from the repository), else
// <prefix>/share/vireel/Vireel_Data where <prefix>/bin holds the program (installed, wherever the
// prefix was moved), else Vireel_Data beside the program's folder (a build folder in the repository).
// Saved files and settings: --data-dir when given; else the working folder when it holds the
// pictures; else $XDG_DATA_HOME/vireel and $XDG_CONFIG_HOME/vireel (each only when absolute),
// or ~/.local/share/vireel and ~/.config/vireel; with no home at all, no_home is set and the
// folders are "" (the game then keeps nothing rather than litter the working folder).
// Returns 0, or -1 when no pictures were found (pictures is then "").
int resolve_paths(const PathInputs& in, GamePaths* out);

// At start-up: resolve_paths with this process's program file and environment
// (the home folder from HOME, else from the password database).
int find_game_paths(const char* data_dir, GamePaths* out);

// Makes `path` and every missing folder above it, each with mode 0700 (and, made by root, the
// owner of the folder above). Returns 0 when the folder exists afterwards, else -1.
int make_folders(const char* path);
