// settings.ini: the player's window, keys and sound choices, kept between games.
#pragma once

#include "platform/keys.h"  // the key names the file spells (key_code_of_name, key_name_of_code)
#include "shell/online_settings.h"

#include <cstdio>

// The game actions a player may move to other keys, in the order of the [keys] section.
enum {
    ACTION_UP,
    ACTION_DOWN,
    ACTION_LEFT,
    ACTION_RIGHT,
    ACTION_TURN_CLOCKWISE,
    ACTION_TURN_COUNTERCLOCKWISE,
    ACTION_PAUSE,
    ACTION_COUNT
};

// SETTINGS_TEXT_MAX: the file as the game writes it; SETTINGS_FILE_MAX: the most read of one
// edited by hand (comments and all); WINDOW_SIDE_MIN..MAX: a remembered window side in pixels.
enum { SCALE_AUTO = 0, SETTINGS_TEXT_MAX = 4096, SETTINGS_FILE_MAX = 256 * 1024 };
enum { WINDOW_SIDE_MIN = 480, WINDOW_SIDE_MAX = 16384 };

struct Settings {
    int window_mode;           // WINDOW_MODE_WINDOWED or WINDOW_MODE_FULLSCREEN (shell/options.h)
    int scale;                 // window size in multiples of 640 x 480, 1..8, or SCALE_AUTO to fit the desktop
    int smooth;                // 1: the frame fills the window, smoothly scaled; 0: crisp ("sharp" between multiples)
    int full_screen_fit;       // FULL_SCREEN_SHARP or FULL_SCREEN_WHOLE (platform/i_system.h)
    int window_width;          // the window's size as the player last made it, in pixels; 0: the scale decides
    int window_height;
    int show_fps;              // 1: the frame rate shows bottom right
    int keys[ACTION_COUNT];    // DirectInput scan code of the key for each action
    int effects_volume;        // 0..VOLUME_LEVELS (screens/sounds.h)
    int music_volume;          // 0..VOLUME_LEVELS
    int language;              // a compiled language (screens/language.h), or LANGUAGE_UNSET to follow the locale
    int mute;                  // 1: no sound at all (the M key switches it for the run)
    int newcomer_help;         // 1: the newcomer's help over a live game (screens/newcomer_help.h)
    char online_server[ONLINE_SETTING_MAX];  // [online] server: the ranking's base URL, "" for none
    char online_name[ONLINE_SETTING_MAX];    // [online] name: the player's name there
};

extern Settings game_settings;  // read from settings.ini at start-up; the window's state is put back into it at the end

// The settings of a first start: windowed, fitted to the desktop, crisp, full screen sharp, no frame rate,
// the arrow keys, Z, X and Escape, effects at 8 and music at 6, sound on, the language of the locale.
void default_settings(Settings* out);

// The game's own scan code for an action (what the rules and screens read): its default key.
int action_game_key(int action);

// Reads settings text line by line over `out` (which
// keeps its values where the text says nothing). Unknown sections and keys, bad values and
// lines that are not `key = value` are skipped with one line each on `warnings` (nullptr: none),
// naming `file_name` and the line (control characters shown as \xNN, never sent to the terminal). Returns the number of lines skipped.
int parse_settings(const char* text, Settings* out, const char* file_name, FILE* warnings);

// The settings as the file's text, commented. Returns its length, or -1 when it does not fit.
int format_settings(const Settings& settings, char* out, int size);

// The defaults, then the file at `path` over them. A missing or unreadable
// file leaves the defaults; warnings go to stderr. A file larger than SETTINGS_FILE_MAX is read
// as far as that, with a warning. Returns 0, or -1 when the file was not read whole: it must
// then not be rewritten, or what lies past the cap would be lost.
int load_settings(const char* path, Settings* out);

// Once the lock on the save folder is held: removes what a write of the
// settings cut short left beside the file at `path` (settings.ini.XXXXXX, regular files of this user).
void remove_stale_settings_temporaries(const char* path);

// Called at the end of the game with what was loaded and what holds now: writes the file
// atomically when the two differ, creating its folder (mode 0700) when missing; an unchanged
// file is never rewritten. Returns 0 (written or nothing to write), or -1 when it could not be written.
int save_settings(const char* path, const Settings& loaded, const Settings& now);

// Once settings.ini is read: the file keep_settings writes, the
// settings it holds now, and whether it was read whole (a file read only in part is never rewritten).
void settings_file_is(const char* path, const Settings& on_disk, int read_whole);
// What keep_settings did.
enum { SETTINGS_KEPT = 0, SETTINGS_NOT_WRITTEN = -1, SETTINGS_LEFT_ALONE = 1 };
// The moment a setting changes, and at the end of the game:
// writes game_settings to the file (save_settings: atomically, and only when they differ from
// what it holds). Returns SETTINGS_KEPT (written, or nothing to write), SETTINGS_NOT_WRITTEN when
// it could not be written, SETTINGS_LEFT_ALONE when it must not be (read only in part, or this
// copy of the game may not save).
int keep_settings(void);
