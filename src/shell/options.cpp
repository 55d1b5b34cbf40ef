// The command line, read through a table of options into game_options.
#include "shell/options.h"

#include "screens/language.h"
#include "shell/online_settings.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

GameOptions game_options;

const char options_usage[] =
    "usage: vireel [--fullscreen | --windowed] [--scale N] [--data-dir DIR] [--mute] [--lang ja|en]\n"
    "              [--server URL] [--daily] [--race FILE|URL] [REPLAY]\n"
    "       vireel --help | --version\n";

const char options_help[] =
    "\n"
    "A small arcade puzzle game: turn four pieces at a time, clear groups of four, chain clears.\n"
    "  --fullscreen     start in desktop full screen (F11 or Alt+Enter switch while playing)\n"
    "  --windowed       start in a window\n"
    "  --scale N        open the window at N times 640 x 480 (1..8)\n"
    "  --data-dir DIR   keep the score, the replays and settings.ini in DIR\n"
    "  --mute           play without sound\n"
    "  --lang CODE      show the texts in this language for this run: ja (Japanese) or en (English)\n"
    "  --server URL     send games to the ranking at URL for this run (over [online] server)\n"
    "  --daily          start today's challenge at once (needs a server)\n"
    "  --race FILE|URL  race the game of a replay file (or one at an http(s) URL) at once\n"
    "  REPLAY           a replay file to watch\n"
    "  --help, --version\n";

// What an option does with its value (nullptr when it takes none). Returns 0, or -1 on a bad value.
typedef int (*OptionAction)(GameOptions* out, const char* value);

static int copy_path(char* to, const char* value)
{
    size_t length = std::strlen(value);
    if (length == 0 || length >= OPTION_PATH_MAX)
        return -1;
    std::memcpy(to, value, length + 1);
    return 0;
}

static int set_data_dir(GameOptions* out, const char* value) { return copy_path(out->data_dir, value); }

// Digits only, SCALE_MIN..SCALE_LARGEST.
static int set_scale(GameOptions* out, const char* value)
{
    if (std::strlen(value) != 1 || value[0] < '0' + SCALE_MIN || value[0] > '0' + SCALE_LARGEST)
        return -1;
    out->scale = value[0] - '0';
    return 0;
}

static int set_language(GameOptions* out, const char* value)
{
    out->language = language_of_code(value);
    return out->language < 0 ? -1 : 0;
}

static int set_fullscreen(GameOptions* out, const char*)
{
    out->window_mode = WINDOW_MODE_FULLSCREEN;
    return 0;
}

static int set_windowed(GameOptions* out, const char*)
{
    out->window_mode = WINDOW_MODE_WINDOWED;
    return 0;
}

// A server the settings would keep: http(s), no space or control character, no query or fragment,
// short enough to be kept there.
static int set_server(GameOptions* out, const char* value)
{
    if (!value[0] || std::strlen(value) >= ONLINE_SETTING_MAX || !online_server_acceptable(value))
        return -1;
    return copy_path(out->server, value);
}

static int set_daily(GameOptions* out, const char*)
{
    out->daily = 1;
    return 0;
}

static int set_race(GameOptions* out, const char* value) { return copy_path(out->race_file, value); }

static int set_mute(GameOptions* out, const char*)
{
    out->mute = 1;
    return 0;
}

// One row an option: its name, whether it takes a value, what it does (nullptr: a result of its own).
namespace {
struct OptionRow {
    const char* name;
    int takes_value;
    OptionAction action;
    int result;
};
}  // namespace
static const OptionRow option_table[] = {
    {"--help", 0, nullptr, OPTIONS_HELP},
    {"--version", 0, nullptr, OPTIONS_VERSION},
    {"--data-dir", 1, set_data_dir, OPTIONS_RUN},
    {"--scale", 1, set_scale, OPTIONS_RUN},
    {"--fullscreen", 0, set_fullscreen, OPTIONS_RUN},
    {"--windowed", 0, set_windowed, OPTIONS_RUN},
    {"--mute", 0, set_mute, OPTIONS_RUN},
    {"--lang", 1, set_language, OPTIONS_RUN},
    {"--server", 1, set_server, OPTIONS_RUN},
    {"--daily", 0, set_daily, OPTIONS_RUN},
    {"--race", 1, set_race, OPTIONS_RUN},
};

static const OptionRow* find_option(const char* name, size_t length)
{
    for (const OptionRow& row : option_table)
        if (std::strlen(row.name) == length && std::strncmp(row.name, name, length) == 0)
            return &row;
    return nullptr;
}

static int fail(char* message, int size, const char* what, const char* argument)
{
    std::snprintf(message, static_cast<size_t>(size), "%s: %s", what, argument);
    return OPTIONS_ERROR;
}

static void set_defaults(GameOptions* out)
{
    std::memset(out, 0, sizeof *out);
    out->window_mode = WINDOW_MODE_UNSET;
    out->language = LANGUAGE_UNSET;
}

// One argument that starts with "--": the option, its value ("--scale 2" or "--scale=2").
// Returns the result so far, and advances *index past any value it took.
static int take_option(int argc, const char* const* argv, int* index, GameOptions* out, char* message, int size)
{
    const char* argument = argv[*index];
    const char* equals = std::strchr(argument, '=');
    size_t name_length = equals ? static_cast<size_t>(equals - argument) : std::strlen(argument);
    const OptionRow* row = find_option(argument, name_length);
    if (!row)
        return fail(message, size, "unknown option", argument);
    if (!row->takes_value && equals)
        return fail(message, size, "option takes no value", argument);
    const char* value = equals ? equals + 1 : nullptr;
    if (row->takes_value && !value) {
        if (*index + 1 >= argc)
            return fail(message, size, "option needs a value", argument);
        value = argv[++*index];
    }
    if (!row->action)
        return row->result;
    if (row->action(out, value) != 0) {
        std::snprintf(message, static_cast<size_t>(size), "bad value for %s: '%s'", row->name, value);
        return OPTIONS_ERROR;
    }
    return OPTIONS_RUN;
}

int parse_options(int argc, const char* const* argv, GameOptions* out, char* message, int message_size)
{
    set_defaults(out);
    message[0] = '\0';
    int result = OPTIONS_RUN;
    int only_files = 0;  // after "--" every argument is a file
    for (int i = 1; i < argc; i++) {
        const char* argument = argv[i];
        if (!only_files && std::strcmp(argument, "--") == 0) {
            only_files = 1;
        } else if (!only_files && argument[0] == '-' && argument[1] != '\0') {
            int found = argument[1] == '-' ? take_option(argc, argv, &i, out, message, message_size)
                                           : fail(message, message_size, "unknown option", argument);
            if (found == OPTIONS_ERROR)
                return OPTIONS_ERROR;
            if (result == OPTIONS_RUN)
                result = found;
        } else if (out->replay_file[0] != '\0') {
            return fail(message, message_size, "only one replay file may be given", argument);
        } else if (copy_path(out->replay_file, argument) != 0) {
            return fail(message, message_size, "bad replay file name", argument);
        }
    }
    return result;
}
