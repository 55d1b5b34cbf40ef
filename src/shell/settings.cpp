// settings.ini read and written: a table of keys, the key names of platform/keys.h, atomic writes.
#include "shell/settings.h"

#include "platform/i_system.h"
#include "save/command_line.h"
#include "save/file_io.h"
#include "screens/language.h"
#include "screens/sounds.h"
#include "shell/options.h"
#include "shell/paths.h"
#include "shell/shell.h"
#include "shell/terminal_text.h"

#include <cstring>
#include <strings.h>

// --- The actions ---

namespace {
struct ActionRow {
    const char* name;  // the key's name in the [keys] section
    int game_key;      // what the game reads for it, and its default key
};
}  // namespace
static const ActionRow action_table[ACTION_COUNT] = {
    {"up", KEY_UP},
    {"down", KEY_DOWN},
    {"left", KEY_LEFT},
    {"right", KEY_RIGHT},
    {"turn_clockwise", KEY_Z},
    {"turn_counterclockwise", KEY_X},
    {"pause", KEY_ESCAPE},
};

int action_game_key(int action) { return action >= 0 && action < ACTION_COUNT ? action_table[action].game_key : -1; }

void default_settings(Settings* out)
{
    std::memset(out, 0, sizeof *out);
    out->window_mode = WINDOW_MODE_WINDOWED;
    out->scale = SCALE_AUTO;
    out->smooth = 0;
    out->full_screen_fit = FULL_SCREEN_SHARP;
    out->show_fps = 0;
    for (int a = 0; a < ACTION_COUNT; a++)
        out->keys[a] = action_table[a].game_key;
    out->effects_volume = DEFAULT_EFFECTS_LEVEL;
    out->music_volume = DEFAULT_MUSIC_LEVEL;
    out->language = LANGUAGE_UNSET;
}

static Settings first_start_settings(void)
{
    Settings settings;
    default_settings(&settings);
    return settings;
}

Settings game_settings = first_start_settings();

// --- The file's keys ---

enum { KIND_MODE, KIND_SCALE, KIND_SWITCH, KIND_KEY, KIND_VOLUME, KIND_LANGUAGE, KIND_PIXELS, KIND_FIT };

// One row a key of the file, in the order it is written: section, name, kind of value, and
// where it goes (a field, or for keys the action); `comment` is written above it when not null.
namespace {
struct SettingRow {
    const char* section;
    const char* name;
    int kind;
    int Settings::*field;
    int action;
    const char* comment;
};
}  // namespace
static const SettingRow setting_table[] = {
    {"window", "mode", KIND_MODE, &Settings::window_mode, 0,
     "windowed or fullscreen (F11 or Alt+Enter switch while playing)"},
    {"window", "scale", KIND_SCALE, &Settings::scale, 0, "auto (fit the desktop) or 1..8 times 640 x 480"},
    {"window", "smooth", KIND_SWITCH, &Settings::smooth, 0,
     "no: crisp pixels (sharp scaling between whole multiples); yes: smoothly scaled"},
    {"window", "fullscreen_fit", KIND_FIT, &Settings::full_screen_fit, 0,
     "sharp: full screen as tall as the screen; whole: the largest whole multiple, black bands, every pixel exact"},
    {"window", "width", KIND_PIXELS, &Settings::window_width, 0,
     "the window's size as you left it, in pixels (auto: from the scale)"},
    {"window", "height", KIND_PIXELS, &Settings::window_height, 0, nullptr},
    {"window", "show_fps", KIND_SWITCH, &Settings::show_fps, 0, "yes: the frame rate shows bottom right"},
    {"keys", "up", KIND_KEY, nullptr, ACTION_UP, nullptr},  // under the list of key names (key_names_comment)
    {"keys", "down", KIND_KEY, nullptr, ACTION_DOWN, nullptr},
    {"keys", "left", KIND_KEY, nullptr, ACTION_LEFT, nullptr},
    {"keys", "right", KIND_KEY, nullptr, ACTION_RIGHT, nullptr},
    {"keys", "turn_clockwise", KIND_KEY, nullptr, ACTION_TURN_CLOCKWISE, nullptr},
    {"keys", "turn_counterclockwise", KIND_KEY, nullptr, ACTION_TURN_COUNTERCLOCKWISE, nullptr},
    {"keys", "pause", KIND_KEY, nullptr, ACTION_PAUSE, nullptr},
    {"sound", "effects_volume", KIND_VOLUME, &Settings::effects_volume, 0, "0 (silent) to 10"},
    {"sound", "music_volume", KIND_VOLUME, &Settings::music_volume, 0, nullptr},
    {"sound", "mute", KIND_SWITCH, &Settings::mute, 0, "yes: no sound at all (M switches it while playing)"},
    {"game", "language", KIND_LANGUAGE, &Settings::language, 0,
     "auto (the locale's language when the game speaks it, else English) or one of:"},  // and the codes
    {"game", "newcomer_help", KIND_SWITCH, &Settings::newcomer_help, 0,
     "yes: a game shows what each clear earned, the chain beside the field and the last ten seconds in red"},
};

static int* setting_slot(const SettingRow& row, Settings* settings)
{
    return row.kind == KIND_KEY ? &settings->keys[row.action] : &(settings->*row.field);
}

static int setting_value(const SettingRow& row, const Settings& settings)
{
    return row.kind == KIND_KEY ? settings.keys[row.action] : settings.*row.field;
}

// A whole number lo..hi, read as the command line reads one; -1 otherwise.
static int small_number(const char* text, int lo, int hi)
{
    int value = -1;
    return read_whole_number(text, lo, hi, &value) ? value : -1;
}

// The value of a setting of any other kind from its text, or -1 when the text is not one of its values.
static int kind_value(int kind, const char* text)
{
    switch (kind) {
    case KIND_MODE:
        if (strcasecmp(text, "windowed") == 0)
            return WINDOW_MODE_WINDOWED;
        return strcasecmp(text, "fullscreen") == 0 ? WINDOW_MODE_FULLSCREEN : -1;
    case KIND_SCALE:
        return strcasecmp(text, "auto") == 0 ? SCALE_AUTO : small_number(text, SCALE_MIN, SCALE_LARGEST);
    case KIND_SWITCH:
        if (strcasecmp(text, "yes") == 0 || strcasecmp(text, "on") == 0 || strcasecmp(text, "true") == 0)
            return 1;
        return strcasecmp(text, "no") == 0 || strcasecmp(text, "off") == 0 || strcasecmp(text, "false") == 0 ? 0 : -1;
    case KIND_KEY:
        return key_code_of_name(text);
    case KIND_VOLUME:
        return small_number(text, 0, VOLUME_LEVELS);
    case KIND_PIXELS:
        return strcasecmp(text, "auto") == 0 ? 0 : small_number(text, WINDOW_SIDE_MIN, WINDOW_SIDE_MAX);
    case KIND_FIT:
        if (strcasecmp(text, "sharp") == 0)
            return FULL_SCREEN_SHARP;
        return strcasecmp(text, "whole") == 0 ? FULL_SCREEN_WHOLE : -1;
    default:
        return -1;
    }
}

// The setting's value from its text into *value. Returns 0, or -1 when the text is not one of
// its values.
static int parse_value(int kind, const char* text, int* value)
{
    if (kind == KIND_LANGUAGE) {
        *value = strcasecmp(text, "auto") == 0 ? LANGUAGE_UNSET : language_of_code(text);
        return *value == LANGUAGE_UNSET && strcasecmp(text, "auto") != 0 ? -1 : 0;
    }
    *value = kind_value(kind, text);
    return *value < 0 ? -1 : 0;
}

// The text of a setting's value, into out (at least 16 bytes).
static void format_value(int kind, int value, char* out, int size)
{
    const char* name = nullptr;
    if (kind == KIND_MODE)
        name = value == WINDOW_MODE_FULLSCREEN ? "fullscreen" : "windowed";
    else if ((kind == KIND_SCALE && value == SCALE_AUTO) || (kind == KIND_PIXELS && value == 0))
        name = "auto";
    else if (kind == KIND_SWITCH)
        name = value ? "yes" : "no";
    else if (kind == KIND_FIT)
        name = value == FULL_SCREEN_WHOLE ? "whole" : "sharp";
    else if (kind == KIND_KEY)
        name = key_name_of_code(value);
    else if (kind == KIND_LANGUAGE)
        name = value == LANGUAGE_UNSET ? "auto" : language_code(value);
    if (name)
        std::snprintf(out, static_cast<size_t>(size), "%s", name);
    else
        std::snprintf(out, static_cast<size_t>(size), "%d", value);
}

// --- Reading ---

static const SettingRow* find_setting(const char* section, const char* name)
{
    for (const SettingRow& row : setting_table)
        if (std::strcmp(row.section, section) == 0 && strcasecmp(row.name, name) == 0)
            return &row;
    return nullptr;
}

static int known_section(const char* section)
{
    if (std::strcmp(section, "online") == 0)
        return 1;
    for (const SettingRow& row : setting_table)
        if (std::strcmp(row.section, section) == 0)
            return 1;
    return 0;
}

enum { LINE_MAX_BYTES = 256 };

// `text` without its leading and trailing blanks, in place.
static char* trim(char* text)
{
    while (*text == ' ' || *text == '\t')
        text++;
    char* end = text + std::strlen(text);
    while (end > text && (end[-1] == ' ' || end[-1] == '\t' || end[-1] == '\r'))
        *--end = '\0';
    return text;
}

// A comment after a value starts with # or ; after a blank: "scale = 2   # the laptop".
static void cut_comment(char* value)
{
    for (char* c = value; *c; c++) {
        if ((*c == '#' || *c == ';') && (c == value || c[-1] == ' ' || c[-1] == '\t')) {
            *c = '\0';
            return;
        }
    }
}

enum { SHOWN_TEXT_MAX = LINE_MAX_BYTES * 4 };

static void warn(FILE* warnings, const char* file_name, int line_number, const char* why, const char* text)
{
    if (!warnings)
        return;
    char shown_name[SHOWN_TEXT_MAX], shown_text[SHOWN_TEXT_MAX];
    escape_controls(file_name, shown_name, sizeof shown_name);
    escape_controls(text, shown_text, sizeof shown_text);
    std::fprintf(warnings, "vireel: %s:%d: %s '%s', ignored\n", shown_name, line_number, why, shown_text);
}

// One line; `section` is the current section ("" before the first, "?" in an unknown one).
// Returns 1 when the line was skipped with a warning, else 0.
static int parse_line(char* line, int line_number, char* section, Settings* out, const char* file_name,
                      FILE* warnings)
{
    char* text = trim(line);
    if (text[0] == '\0' || text[0] == '#' || text[0] == ';')
        return 0;
    size_t length = std::strlen(text);
    if (text[0] == '[' && text[length - 1] == ']') {
        text[length - 1] = '\0';
        char* name = trim(text + 1);
        int known = known_section(name) && std::strlen(name) < 16;
        std::snprintf(section, 16, "%s", known ? name : "?");
        if (!known)
            warn(warnings, file_name, line_number, "unknown section", name);
        return !known;
    }
    if (std::strcmp(section, "?") == 0)
        return 1;  // the section's own line was warned about
    char* equals = std::strchr(text, '=');
    if (!equals) {
        warn(warnings, file_name, line_number, "not a setting", text);
        return 1;
    }
    *equals = '\0';
    char* name = trim(text);
    cut_comment(equals + 1);
    char* value_text = trim(equals + 1);
    if (std::strcmp(section, "online") == 0 && parse_online_setting(name, value_text, out) == 0)
        return 0;
    const SettingRow* row = find_setting(section, name);
    if (!row) {
        warn(warnings, file_name, line_number, "unknown setting", name);
        return 1;
    }
    int value = 0;
    if (parse_value(row->kind, value_text, &value) != 0) {
        warn(warnings, file_name, line_number, "bad value", value_text);
        return 1;
    }
    *setting_slot(*row, out) = value;
    return 0;
}

int parse_settings(const char* text, Settings* out, const char* file_name, FILE* warnings)
{
    char section[16] = "";
    char line[LINE_MAX_BYTES];
    int skipped = 0;
    int line_number = 0;
    while (*text) {
        const char* end = std::strchr(text, '\n');
        size_t length = end ? static_cast<size_t>(end - text) : std::strlen(text);
        line_number++;
        if (length >= sizeof line) {
            warn(warnings, file_name, line_number, "line too long", "...");
            skipped++;
        } else {
            std::memcpy(line, text, length);
            line[length] = '\0';
            skipped += parse_line(line, line_number, section, out, file_name, warnings);
        }
        text += length + (end ? 1 : 0);
    }
    return skipped;
}

// --- Writing ---

static const char settings_heading[] =
    "# Vireel settings. The game writes this file when a setting changes (the window's mode and\n"
    "# size when you leave); edit it while the game is closed. Lines starting with # are comments.\n";

enum { COMMENT_LINE_WIDTH = 96 };

// Every key name the file takes, in the order of the keyboard, as comment lines above the keys.
static int key_names_comment(char* out, int size)
{
    int length = std::snprintf(out, static_cast<size_t>(size), "%s",
                               "# Key names (M, Q and U keep their own use and are not taken):\n#");
    int line_length = 1;
    for (int code = 0; code < KEY_COUNT && length >= 0 && length < size; code++) {
        const char* name = key_name_of_code(code);
        if (!name)
            continue;
        int name_length = static_cast<int>(std::strlen(name));
        const char* wrap = line_length + 1 + name_length > COMMENT_LINE_WIDTH ? "\n#" : "";
        if (wrap[0])
            line_length = 1;
        length += std::snprintf(out + length, static_cast<size_t>(size - length), "%s %s", wrap, name);
        line_length += 1 + name_length;
    }
    if (length < 0 || length >= size)
        return -1;
    return length + std::snprintf(out + length, static_cast<size_t>(size - length), "\n");
}

enum { COMMENT_MAX = 256 };

// A row's comment; the language's ends with the code of every language compiled in.
static const char* row_comment(const SettingRow& row, char* out, int size)
{
    if (row.kind != KIND_LANGUAGE)
        return row.comment;
    int length = std::snprintf(out, static_cast<size_t>(size), "%s", row.comment);
    for (int language = 0; language < language_count() && length >= 0 && length < size; language++)
        length += std::snprintf(out + length, static_cast<size_t>(size - length), "%s %s", language ? "," : "",
                                language_code(language));
    return out;
}

int format_settings(const Settings& settings, char* out, int size)
{
    int length = std::snprintf(out, static_cast<size_t>(size), "%s", settings_heading);
    const char* section = "";
    for (const SettingRow& row : setting_table) {
        if (length < 0 || length >= size)
            return -1;
        char value[16], comment_text[COMMENT_MAX];
        format_value(row.kind, setting_value(row, settings), value, sizeof value);
        const char* comment = row_comment(row, comment_text, sizeof comment_text);
        int section_changed = std::strcmp(section, row.section) != 0;
        section = row.section;
        if (row.kind == KIND_KEY && row.action == ACTION_UP) {
            length += std::snprintf(out + length, static_cast<size_t>(size - length), "\n[%s]\n", row.section);
            int names = length < size ? key_names_comment(out + length, size - length) : -1;
            if (names < 0)
                return -1;
            length += names;
            section_changed = 0;
        }
        length += std::snprintf(out + length, static_cast<size_t>(size - length), "%s%s%s%s%s%s%s = %s\n",
                                section_changed ? "\n[" : "", section_changed ? row.section : "",
                                section_changed ? "]\n" : "", comment ? "# " : "", comment ? comment : "",
                                comment ? "\n" : "", row.name, value);
    }
    if (length < 0 || length >= size)
        return -1;
    int online = format_online_settings(settings, out + length, size - length);
    return online >= 0 ? length + online : -1;
}

// --- The file ---

static unsigned char settings_text[SETTINGS_FILE_MAX + 1];  // the file's bytes while it is read

int load_settings(const char* path, Settings* out)
{
    default_settings(out);
    long long size = 0;
    int count = read_regular_file(path, settings_text, SETTINGS_FILE_MAX, &size);
    if (count < 0)
        return 0;
    settings_text[count] = '\0';
    const char* name = std::strrchr(path, '/');
    name = name ? name + 1 : path;
    if (size > SETTINGS_FILE_MAX) {
        // The cut may fall inside a line: only whole lines are read.
        char* last_line_end = std::strrchr(reinterpret_cast<char*>(settings_text), '\n');
        *(last_line_end ? last_line_end + 1 : reinterpret_cast<char*>(settings_text)) = '\0';
        std::fprintf(stderr, "vireel: %s is larger than %d bytes: only its start is read, and the game will not "
                     "rewrite it\n", name, SETTINGS_FILE_MAX);
    }
    parse_settings(reinterpret_cast<const char*>(settings_text), out, name, stderr);
    return size > SETTINGS_FILE_MAX ? -1 : 0;
}

void remove_stale_settings_temporaries(const char* path)
{
    const char* slash = std::strrchr(path, '/');
    char folder[OPTION_PATH_MAX];
    std::snprintf(folder, sizeof folder, "%.*s", slash ? static_cast<int>(slash - path) : 0, path);
    const char* name = slash ? slash + 1 : path;
    remove_stale_temporaries(slash && folder[0] == '\0' ? "/" : folder, &name, 1);
}

int save_settings(const char* path, const Settings& loaded, const Settings& now)
{
    if (std::memcmp(&loaded, &now, sizeof now) == 0)
        return 0;
    char text[SETTINGS_TEXT_MAX];
    int length = format_settings(now, text, sizeof text);
    if (length < 0)
        return -1;
    char folder[OPTION_PATH_MAX];
    const char* slash = std::strrchr(path, '/');
    if (slash) {
        std::snprintf(folder, sizeof folder, "%.*s", static_cast<int>(slash - path), path);
        if (folder[0] != '\0' && make_folders(folder) != 0)
            return -1;
    }
    return write_file_atomically(path, reinterpret_cast<const unsigned char*>(text), length);
}

static char settings_path[OPTION_PATH_MAX];  // where keep_settings writes
static Settings settings_on_disk;            // what the file holds, as far as the game knows
static int settings_read_whole;              // 0: the file was too large to read whole

void settings_file_is(const char* path, const Settings& on_disk, int read_whole)
{
    std::snprintf(settings_path, sizeof settings_path, "%s", path);
    settings_on_disk = on_disk;
    settings_read_whole = read_whole;
}

int keep_settings(void)
{
    if (!settings_read_whole || !saving_allowed())
        return SETTINGS_LEFT_ALONE;
    if (save_settings(settings_path, settings_on_disk, game_settings) != 0)
        return SETTINGS_NOT_WRITTEN;
    settings_on_disk = game_settings;
    return SETTINGS_KEPT;
}
