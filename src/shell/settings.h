// settings.ini: the player's window, keys and sound choices, kept between games.
#pragma once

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

enum { SCALE_AUTO = 0, SETTINGS_TEXT_MAX = 4096, WINDOW_SIDE_MIN = 480, WINDOW_SIDE_MAX = 16384 };

struct Settings {
    int window_mode;           // WINDOW_MODE_WINDOWED or WINDOW_MODE_FULLSCREEN (shell/options.h)
    int scale;                 // window size in multiples of 640 x 480, 1..8, or SCALE_AUTO to fit the desktop
    int smooth;                // 1: the frame fills the window, smoothly scaled; 0: crisp ("sharp" between multiples)
    int window_width;          // the window's size as the player last made it, in pixels; 0: the scale decides
    int window_height;
    int keys[ACTION_COUNT];    // DirectInput scan code of the key for each action
    int effects_volume;        // 0..VOLUME_LEVELS (screens/sounds.h)
    int music_volume;          // 0..VOLUME_LEVELS
};

extern Settings game_settings;  // read from settings.ini at start-up; the window's state is put back into it at the end

// The settings of a first start: windowed, fitted to the desktop, crisp, the arrow keys, Z, X
// and Escape, effects at 8 and music at 6.
void default_settings(Settings* out);

// The game's own scan code for an action (what the rules and screens read): its default key.
int action_game_key(int action);

// Called by load_settings, and by tests: reads settings text line by line over `out` (which
// keeps its values where the text says nothing). Unknown sections and keys, bad values and
// lines that are not `key = value` are skipped with one line each on `warnings` (nullptr: none),
// naming `file_name` and the line. Returns the number of lines skipped.
int parse_settings(const char* text, Settings* out, const char* file_name, FILE* warnings);

// The settings as the file's text, commented. Returns its length, or -1 when it does not fit.
int format_settings(const Settings& settings, char* out, int size);

// Called by start-up: the defaults, then the file at `path` over them. A missing or unreadable
// file leaves the defaults; warnings go to stderr.
void load_settings(const char* path, Settings* out);

// Called at the end of the game with what was loaded and what holds now: writes the file
// atomically when the two differ, creating its folder (mode 0700) when missing; an unchanged
// file is never rewritten. Returns 0 (written or nothing to write), or -1 when it could not be written.
int save_settings(const char* path, const Settings& loaded, const Settings& now);

// Names of keys as the file spells them ("Z", "Left", "Space"): the scan code of a name
// (any case), or -1; and the name of a scan code, or nullptr.
int key_code_of_name(const char* name);
const char* key_name_of_code(int code);
