// The command line, read through a table of options into game_options.
#include "shell/options.h"

#include "save/command_line.h"
#include "screens/language.h"
#include "shell/online_settings.h"

#include <cstdio>
#include <cstring>

// Turns the words of a command line into a filled GameOptions and one result code, and builds the
// usage and help texts. parse_options first writes the defaults, then takes one argument at a
// time: an option is matched to its table row, whose check runs before its action stores the
// value, and a bare word becomes the replay to watch. Errors come back as OPTIONS_ERROR with a
// message in the caller's buffer. The functions here fill whichever GameOptions they are handed
// and don't touch game_options by themselves.
GameOptions game_options;

// The languages --lang takes, from the compiled catalogue: their codes for the usage ("ja|en"),
// or each code with its name in itself for the help ("ja (日本語) or en (English)").
static void list_languages(char* out, size_t size, int named)
{
    size_t length = 0;
    out[0] = '\0';
    int count = language_count();
    for (int k = 0; k < count && length < size; k++) {
        // With three languages the named list gets "", ", " and " or " in turn; with two it goes
        // straight to " or ". The short list puts "|" before every code but the first.
        const char* separator = k == 0 ? "" : !named ? "|" : k + 1 < count ? ", " : " or ";
        int wrote = named ? std::snprintf(out + length, size - length, "%s%s (%s)", separator, language_code(k),
                                          language_name(k))
                          : std::snprintf(out + length, size - length, "%s%s", separator, language_code(k));
        if (wrote < 0)
            return;
        // snprintf returns the length the whole text needed, even when it was cut. A cut entry
        // therefore brings length to size or more and the loop ends before size - length can wrap
        // around.
        length += static_cast<size_t>(wrote);
    }
}

const char* options_usage(void)
{
    // Static, so the returned pointer outlives the call; the caller must not free it, and the next
    // call rewrites the same buffer.
    static char usage[512];
    char codes[128];
    list_languages(codes, sizeof codes, 0);
    std::snprintf(usage, sizeof usage,
                  "usage: vireel [--fullscreen | --windowed] [--scale N] [--data-dir DIR] [--mute] [--lang %s]\n"
                  "              [--server URL] [--daily] [--race FILE|URL] [REPLAY]\n"
                  "       vireel --help | --version\n",
                  codes);
    return usage;
}

const char* options_help(void)
{
    static char help[2048];
    char languages[256];
    list_languages(languages, sizeof languages, 1);
    std::snprintf(help, sizeof help,
                  "\n"
                  "A small arcade puzzle game: turn four pieces at a time, clear groups of four, chain clears.\n"
                  "  --fullscreen     start in desktop full screen (F11 or Alt+Enter switch while playing)\n"
                  "  --windowed       start in a window\n"
                  "  --scale N        open the window at N times 640 x 480 (%d..%d)\n"
                  "  --data-dir DIR   keep the score, the replays and settings.ini in DIR\n"
                  "  --mute           play without sound\n"
                  "  --lang CODE      show the texts in this language for this run: %s\n"
                  "  --server URL     send games to the ranking at URL for this run (over [online] server)\n"
                  "  --daily          start today's challenge at once (needs a server)\n"
                  "  --race FILE|URL  race the game of a replay file (or one at an http(s) URL) at once\n"
                  "  REPLAY           a replay file to watch\n"
                  "  --help, --version\n",
                  SCALE_MIN, SCALE_LARGEST, languages);
    return help;
}

// --- What each option's value must be ---

static bool path_fits(const char* value) { return std::strlen(value) < OPTION_PATH_MAX; }

// Refusing unknown codes here means set_language can look the code up again without handling a
// negative index.
static bool compiled_language(const char* value) { return language_of_code(value) >= 0; }

// A server the settings would keep: http(s), no space or control character, no query or fragment,
// short enough to be kept there.
static bool keepable_server(const char* value)
{
    // The same two tests parse_online_setting applies to the file's server, so at most 199
    // characters pass. An empty value passes too.
    return std::strlen(value) < ONLINE_SETTING_MAX && online_server_acceptable(value);
}

// --- What each option does ---

// What an option does with its value, checked already (nullptr: a result of its own).
typedef void (*OptionAction)(GameOptions* out, const CommandArgument& value);

// Writes up to OPTION_PATH_MAX bytes, terminator included, and would cut a longer text silently;
// path_fits refuses such paths beforehand.
static void copy_path(char* to, const char* value) { std::snprintf(to, OPTION_PATH_MAX, "%s", value); }

static void set_data_dir(GameOptions* out, const CommandArgument& value) { copy_path(out->data_dir, value.text); }
static void set_scale(GameOptions* out, const CommandArgument& value) { out->scale = value.number; }
static void set_language(GameOptions* out, const CommandArgument& value) { out->language = language_of_code(value.text); }
static void set_fullscreen(GameOptions* out, const CommandArgument&) { out->window_mode = WINDOW_MODE_FULLSCREEN; }
static void set_windowed(GameOptions* out, const CommandArgument&) { out->window_mode = WINDOW_MODE_WINDOWED; }
static void set_server(GameOptions* out, const CommandArgument& value) { copy_path(out->server, value.text); }
static void set_daily(GameOptions* out, const CommandArgument&) { out->daily = 1; }
static void set_race(GameOptions* out, const CommandArgument& value) { copy_path(out->race_file, value.text); }
static void set_mute(GameOptions* out, const CommandArgument&) { out->mute = 1; }

// One row an option: how it is written and checked, what it does (nullptr: a result of its own).
namespace {
struct OptionRow {
    CommandOption how;
    OptionAction action;
    // OPTIONS_RUN leaves the answer open and parsing goes on; another value becomes what
    // parse_options returns, unless an error follows.
    int result;
};
}  // namespace
// The two numbers are the accepted range and matter for --scale alone. The usage and help texts
// are not built from this table, so a new option needs its row here and its words in both.
static const OptionRow option_table[] = {
    {{"--help", TAKES_NOTHING, 0, 0, nullptr}, nullptr, OPTIONS_HELP},
    {{"--version", TAKES_NOTHING, 0, 0, nullptr}, nullptr, OPTIONS_VERSION},
    {{"--data-dir", TAKES_TEXT, 0, 0, path_fits}, set_data_dir, OPTIONS_RUN},
    {{"--scale", TAKES_NUMBER, SCALE_MIN, SCALE_LARGEST, nullptr}, set_scale, OPTIONS_RUN},
    {{"--fullscreen", TAKES_NOTHING, 0, 0, nullptr}, set_fullscreen, OPTIONS_RUN},
    {{"--windowed", TAKES_NOTHING, 0, 0, nullptr}, set_windowed, OPTIONS_RUN},
    {{"--mute", TAKES_NOTHING, 0, 0, nullptr}, set_mute, OPTIONS_RUN},
    {{"--lang", TAKES_TEXT, 0, 0, compiled_language}, set_language, OPTIONS_RUN},
    {{"--server", TAKES_TEXT, 0, 0, keepable_server}, set_server, OPTIONS_RUN},
    {{"--daily", TAKES_NOTHING, 0, 0, nullptr}, set_daily, OPTIONS_RUN},
    {{"--race", TAKES_TEXT, 0, 0, path_fits}, set_race, OPTIONS_RUN},
};

// Returns the error code so that a caller can report and leave in one statement.
static int fail(char* message, int size, const char* what, const char* argument)
{
    std::snprintf(message, static_cast<size_t>(size), "%s: %s", what, argument);
    return OPTIONS_ERROR;
}

static void set_defaults(GameOptions* out)
{
    // Zeroing leaves every path empty, which take_replay_file relies on to tell whether a replay
    // was already given. The unset markers are written afterwards, or the zeroing would wipe them.
    std::memset(out, 0, sizeof *out);
    out->window_mode = WINDOW_MODE_UNSET;
    out->language = LANGUAGE_UNSET;
}

// The one word the game takes: a replay to open.
static int take_replay_file(GameOptions* out, const char* word, char* message, int size)
{
    if (out->replay_file[0] != '\0')
        return fail(message, size, "only one replay file may be given", word);
    // An empty word must be refused: stored, it would look like no replay at all, and a second
    // word would then be accepted.
    if (!path_fits(word) || !word[0])
        return fail(message, size, "bad replay file name", word);
    copy_path(out->replay_file, word);
    return OPTIONS_RUN;
}

int parse_options(int argc, const char* const* argv, GameOptions* out, char* message, int message_size)
{
    set_defaults(out);
    CommandLine line;
    // Starts at index 1, past the program's own name.
    start_command_line(&line, argc, argv, 1);
    CommandArgument argument;
    const OptionRow* row = nullptr;
    int result = OPTIONS_RUN, found;
    while ((found = next_command_argument(&line, option_table, &row, &argument, message, message_size)) == COMMAND_ARGUMENT) {
        // No row means a bare word. An error returns at once, with out keeping what earlier
        // arguments stored.
        if (!row && take_replay_file(out, argument.text, message, message_size) == OPTIONS_ERROR)
            return OPTIONS_ERROR;
        if (row && row->action)
            row->action(out, argument);
        // "--help --version" answers OPTIONS_HELP. Later arguments are still read: their actions
        // run, and an error among them replaces the answer, so "--help a b" fails on the second
        // replay. Between settings the last one wins: "--fullscreen --windowed" ends windowed.
        if (row && result == OPTIONS_RUN)  // the first answer wins
            result = row->result;
    }
    return found == COMMAND_ERROR ? OPTIONS_ERROR : result;
}
