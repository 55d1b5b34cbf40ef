// The settings screen: a table of rows, each a setting with how it changes and what follows at
// once; and the list of every key. Lives in the shell because it edits the shell's settings.
#include "shell/settings_screen.h"

#include "platform/i_text.h"
#include "platform/i_video.h"
#include "screens/assets.h"
#include "screens/language.h"
#include "screens/menu.h"
#include "screens/scene.h"
#include "screens/sounds.h"
#include "shell/input.h"
#include "shell/options.h"
#include "shell/settings.h"
#include "shell/shell.h"

#include <cstdio>
#include <cstring>

int settings_choice;
int settings_binding;
int settings_notice;

enum { TEXT_COLOR = 0xFFFFFF, NOTE_COLOR = 0xC0C0C0 };

// --- What follows a change at once ---

static void apply_volumes(void) { audio_set_volumes(game_settings.effects_volume, game_settings.music_volume); }

static void apply_mute(void) { audio_set_muted(game_settings.mute); }

static void reset_keys(void)
{
    for (int a = 0; a < ACTION_COUNT; a++)
        game_settings.keys[a] = action_game_key(a);
}

static void open_key_list(void) { scene = SCENE_KEY_LIST; }

static void leave_settings(void) { scene = SCENE_TITLE; }

// --- The rows ---

// LEVEL: 0..top, Left/Right step and stop at the ends. SWITCH: off or on. CHOICE: one of `top`
// named values, Left/Right/Z go round. KEY: Z waits for the key of `action`. DO: Z calls `act`.
// LANGUAGE: the locale's, then each compiled language, going round like a CHOICE.
enum { ROW_LEVEL, ROW_SWITCH, ROW_CHOICE, ROW_KEY, ROW_DO, ROW_LANGUAGE };

static const char* const window_mode_names[] = {"window", "full screen"};
static const char* const window_scale_names[] = {"fit the desktop", "1x", "2x", "3x", "4x", "5x", "6x", "7x", "8x"};
static const char* const switch_names[] = {"off", "on"};
static const char language_auto_name[] = "auto (the locale's)";
static_assert(sizeof window_scale_names / sizeof window_scale_names[0] == SCALE_MAX + 1, "auto, then 1..8");
static_assert(WINDOW_MODE_WINDOWED == 0 && WINDOW_MODE_FULLSCREEN == 1 && SCALE_AUTO == 0, "values index the names");

namespace {
struct SettingsRow {
    const char* label;
    int kind;
    int Settings::*field;      // LEVEL, SWITCH, CHOICE: the setting
    int top;                   // LEVEL: the highest value; CHOICE: how many values
    const char* const* names;  // CHOICE: the name of each value
    int action;                // KEY: the action whose key it is
    void (*act)(void);         // what follows a change (nullptr: nothing); DO: what the row does
};
}  // namespace
// One row a line of the screen, top to bottom; a row added here shows, changes and is written.
static const SettingsRow settings_rows[] = {
    {"language", ROW_LANGUAGE, &Settings::language, 0, nullptr, 0, apply_language_setting},
    {"effects volume", ROW_LEVEL, &Settings::effects_volume, VOLUME_LEVELS, nullptr, 0, apply_volumes},
    {"music volume", ROW_LEVEL, &Settings::music_volume, VOLUME_LEVELS, nullptr, 0, apply_volumes},
    {"mute", ROW_SWITCH, &Settings::mute, 2, switch_names, 0, apply_mute},
    {"window", ROW_CHOICE, &Settings::window_mode, 2, window_mode_names, 0, apply_window_settings},
    {"window size", ROW_CHOICE, &Settings::scale, SCALE_MAX + 1, window_scale_names, 0, apply_window_settings},
    {"smooth, fill the window", ROW_SWITCH, &Settings::smooth, 2, switch_names, 0, apply_window_settings},
    {"frame rate shown", ROW_SWITCH, &Settings::show_fps, 2, switch_names, 0, nullptr},
    {"key: up", ROW_KEY, nullptr, 0, nullptr, ACTION_UP, nullptr},
    {"key: down", ROW_KEY, nullptr, 0, nullptr, ACTION_DOWN, nullptr},
    {"key: left", ROW_KEY, nullptr, 0, nullptr, ACTION_LEFT, nullptr},
    {"key: right", ROW_KEY, nullptr, 0, nullptr, ACTION_RIGHT, nullptr},
    {"key: turn clockwise", ROW_KEY, nullptr, 0, nullptr, ACTION_TURN_CLOCKWISE, nullptr},
    {"key: turn counter-clockwise", ROW_KEY, nullptr, 0, nullptr, ACTION_TURN_COUNTERCLOCKWISE, nullptr},
    {"key: pause", ROW_KEY, nullptr, 0, nullptr, ACTION_PAUSE, nullptr},
    {"reset keys to defaults", ROW_DO, nullptr, 0, nullptr, 0, reset_keys},
    {"keys of the game", ROW_DO, nullptr, 0, nullptr, 0, open_key_list},
    {"back", ROW_DO, nullptr, 0, nullptr, 0, leave_settings},
};
enum { ROW_COUNT = sizeof settings_rows / sizeof settings_rows[0] };

int settings_row_count(void) { return ROW_COUNT; }

int settings_row_of(const char* label)
{
    for (int k = 0; k < ROW_COUNT; k++)
        if (std::strcmp(settings_rows[k].label, label) == 0)
            return k;
    return -1;
}

// The screen's texts, in one place.
static const char heading[] = "設定 (settings)";
static const char footer[] = "Up/Down: choose  Left/Right: change  Z: set  X: back";
static const char waiting_text[] = "press a key...";
static const char waiting_footer[] = "press the new key (none for 5 seconds: no change)";
static const char* const notice_texts[] = {
    "",
    "that key is already another action's",
    "M, Q and keys without a name keep their own use",
    "settings.ini could not be written",
};

enum { HEADING_Y = 0, LABEL_X = 30, VALUE_X = 330, FIRST_ROW_Y = 28, ROW_PITCH = 21, NOTICE_Y = 410, FOOTER_Y = 446 };
// A key not pressed within this many frames leaves the binding as it was.
enum { BINDING_WAIT_FRAMES = 300 };

static int binding_frames;  // frames waited for the key to bind

static const SettingsRow& chosen_row(void) { return settings_rows[settings_choice]; }

static void value_text(const SettingsRow& row, char* out, int size)
{
    int value = row.field ? game_settings.*row.field : 0;
    const char* name = nullptr;
    if (row.kind == ROW_KEY)
        name = key_name_of_code(game_settings.keys[row.action]);
    else if (row.kind == ROW_LANGUAGE)
        name = value == LANGUAGE_UNSET ? language_auto_name : language_code(value);
    else if (row.names && value >= 0 && value < row.top)
        name = row.names[value];
    if (row.kind == ROW_DO)
        std::snprintf(out, static_cast<size_t>(size), "%s", "");
    else if (name)
        std::snprintf(out, static_cast<size_t>(size), "%s", name);
    else
        std::snprintf(out, static_cast<size_t>(size), "%d", value);
}

static void draw_settings(void)
{
    i_draw_image(0, 0, title_back_image, IMAGE_TRANSPARENT);
    i_draw_text(0, HEADING_Y, TEXT_COLOR, heading);
    for (int k = 0; k < ROW_COUNT; k++) {
        int selected = k == settings_choice;
        int color = menu_color(selected);
        int y = FIRST_ROW_Y + k * ROW_PITCH;
        char value[32];
        value_text(settings_rows[k], value, sizeof value);
        i_draw_font_text(LABEL_X, y, color, font_small, MENU_EDGE_COLOR, settings_rows[k].label);
        i_draw_font_text(VALUE_X, y, color, font_small, MENU_EDGE_COLOR,
                         selected && settings_binding ? waiting_text : value);
    }
    if (settings_notice != SETTINGS_NOTICE_NONE)
        i_draw_text(LABEL_X, NOTICE_Y, NOTE_COLOR, notice_texts[settings_notice]);
    i_draw_text(0, FOOTER_Y, TEXT_COLOR, settings_binding ? waiting_footer : footer);
}

// Every change is on disk at once; a file that cannot be written is said under the rows.
static void setting_changed(const SettingsRow& row)
{
    if (row.act)
        row.act();
    settings_notice = keep_settings() == SETTINGS_KEPT ? SETTINGS_NOTICE_NONE : SETTINGS_NOTICE_NOT_WRITTEN;
}

// LEVEL stops at its ends (a step past one changes nothing); SWITCH and CHOICE go round.
static void step_value(const SettingsRow& row, int step)
{
    int& value = game_settings.*row.field;
    int before = value;
    if (row.kind == ROW_LEVEL) {
        value += step;
        value = value < 0 ? 0 : (value > row.top ? row.top : value);
    } else if (row.kind == ROW_LANGUAGE) {
        int choices = language_count() + 1;  // the locale's first, as LANGUAGE_UNSET
        value = ((value + 1 + step) % choices + choices) % choices - 1;
    } else {
        value = ((value + step) % row.top + row.top) % row.top;
    }
    if (value == before)
        return;
    play_sound(SOUND_MENU_MOVE);
    setting_changed(row);
}

// A key is refused when another action has it, when it keeps a use of its own everywhere
// (M mutes, Q quits from the pause), or when the file has no name for it.
static int key_refusal(int code, int action)
{
    if (code == KEY_M || code == KEY_Q || !key_name_of_code(code))
        return SETTINGS_NOTICE_KEY_RESERVED;
    for (int a = 0; a < ACTION_COUNT; a++)
        if (a != action && game_settings.keys[a] == code)
            return SETTINGS_NOTICE_KEY_TAKEN;
    return SETTINGS_NOTICE_NONE;
}

// Reads the keyboard itself, so the key pressed is the key bound, whatever is bound now.
static void wait_for_key(void)
{
    const SettingsRow& row = chosen_row();
    int code = raw_key_went_down();
    if (code < 0) {
        if (++binding_frames >= BINDING_WAIT_FRAMES)
            settings_binding = 0;
        return;
    }
    settings_binding = 0;
    settings_notice = key_refusal(code, row.action);
    if (settings_notice != SETTINGS_NOTICE_NONE) {
        play_sound(SOUND_REFUSE);
        return;
    }
    play_sound(SOUND_MENU_CONFIRM);
    game_settings.keys[row.action] = code;
    setting_changed(row);
}

static void confirm_row(void)
{
    const SettingsRow& row = chosen_row();
    switch (row.kind) {
    case ROW_SWITCH:
    case ROW_CHOICE:
    case ROW_LANGUAGE:
        step_value(row, 1);
        break;
    case ROW_KEY:
        play_sound(SOUND_MENU_CONFIRM);
        settings_binding = 1;
        binding_frames = 0;
        settings_notice = SETTINGS_NOTICE_NONE;
        break;
    case ROW_DO:
        play_sound(SOUND_MENU_CONFIRM);
        settings_notice = SETTINGS_NOTICE_NONE;
        if (row.act == reset_keys)
            setting_changed(row);
        else
            row.act();
        break;
    default:
        break;
    }
}

// The selection stays on the list, like the history's.
static void move_settings_choice(void)
{
    int before = settings_choice;
    if (key_pressed(KEY_UP) && settings_choice > 0)
        settings_choice--;
    if (key_pressed(KEY_DOWN) && settings_choice + 1 < ROW_COUNT)
        settings_choice++;
    if (settings_choice != before)
        play_sound(SOUND_MENU_MOVE);
}

// Drawn before the keys, like the menus, so a change shows from the next frame.
void settings_screen(void)
{
    if (settings_choice < 0 || settings_choice >= ROW_COUNT)
        settings_choice = 0;
    draw_settings();
    if (settings_binding) {
        wait_for_key();
        return;
    }
    move_settings_choice();
    const SettingsRow& row = chosen_row();
    bool steps = row.kind == ROW_LEVEL || row.kind == ROW_SWITCH || row.kind == ROW_CHOICE || row.kind == ROW_LANGUAGE;
    if (steps && key_pressed(KEY_LEFT))
        step_value(row, -1);
    else if (steps && key_pressed(KEY_RIGHT))
        step_value(row, 1);
    else if (menu_confirm_pressed())
        confirm_row();
    else if (menu_back_pressed()) {
        play_sound(SOUND_MENU_CONFIRM);
        leave_settings();
    }
}

// --- The list of keys ---

// A line of the list: a heading (keys nullptr), or keys and what they do; `action` >= 0 shows
// the key the player chose for it instead of `keys`, MOVE_KEYS the four of the cursor.
enum { FIXED_KEYS = -1, MOVE_KEYS = -2 };
namespace {
struct KeyLine {
    int column;  // 0 left, 1 right
    const char* keys;
    int action;
    const char* what;
};
}  // namespace
static const KeyLine key_lines[] = {
    {0, nullptr, FIXED_KEYS, "in a game"},
    {0, "arrows", MOVE_KEYS, "move the cursor"},
    {0, "Z", ACTION_TURN_CLOCKWISE, "turn clockwise"},
    {0, "X", ACTION_TURN_COUNTERCLOCKWISE, "turn counter-clockwise"},
    {0, "Escape", ACTION_PAUSE, "pause / resume"},
    {0, "Q (paused)", FIXED_KEYS, "quit (Z yes, X no)"},
    {0, "M", FIXED_KEYS, "sound off / on"},
    {0, "F11, Alt+Enter", FIXED_KEYS, "full screen"},
    {0, nullptr, FIXED_KEYS, "in menus and help"},
    {0, "Up, Down", FIXED_KEYS, "choose"},
    {0, "Z, Enter, Space", FIXED_KEYS, "confirm, whole page"},
    {0, "X, Escape", FIXED_KEYS, "back"},
    {0, "Right, Tab", FIXED_KEYS, "settings / history"},
    {0, "Left", FIXED_KEYS, "title: daily challenge"},
    {0, nullptr, FIXED_KEYS, "pad"},
    {0, "D-pad, stick", FIXED_KEYS, "arrows"},
    {0, "A, B", FIXED_KEYS, "Z, X"},
    {0, "Start, Back", FIXED_KEYS, "Escape, Q"},
    {1, nullptr, FIXED_KEYS, "replay theatre"},
    {1, "Space", FIXED_KEYS, "pause / resume"},
    {1, "Right", FIXED_KEYS, "fast forward 4x"},
    {1, "Shift+Right", FIXED_KEYS, "fast forward 16x"},
    {1, "Left", FIXED_KEYS, "back 5 seconds"},
    {1, "Shift+Left", FIXED_KEYS, "back to the start"},
    {1, ". and ,", FIXED_KEYS, "frame step (paused)"},
    {1, "Tab", FIXED_KEYS, "hide / show overlay"},
    {1, "Escape", FIXED_KEYS, "pause (Q leaves)"},
    {1, nullptr, FIXED_KEYS, "history"},
    {1, "Up, Down", FIXED_KEYS, "choose a game"},
    {1, "Z, Enter", FIXED_KEYS, "watch it"},
    {1, "Tab", FIXED_KEYS, "newest / best first"},
    {1, "X, Escape", FIXED_KEYS, "back"},
};

static const char key_list_heading[] = "keys (the ones you chose in the settings are shown)";
static const char key_list_footer[] = "Z or X: back to the settings";

enum { LIST_FIRST_Y = 30, LIST_PITCH = 20, HEADING_COLOR = 0xFFAA00 };
static const int column_x[2] = {10, 340};
enum { WHAT_DX = 125 };

// The keys of a line: the player's key for its action, or its fixed text.
static void line_keys(const KeyLine& line, char* out, int size)
{
    if (line.action == MOVE_KEYS) {
        const int* k = game_settings.keys;
        bool arrows = k[ACTION_UP] == KEY_UP && k[ACTION_DOWN] == KEY_DOWN && k[ACTION_LEFT] == KEY_LEFT &&
                      k[ACTION_RIGHT] == KEY_RIGHT;
        if (!arrows) {
            std::snprintf(out, static_cast<size_t>(size), "%s %s %s %s", key_name_of_code(k[ACTION_UP]),
                          key_name_of_code(k[ACTION_DOWN]), key_name_of_code(k[ACTION_LEFT]),
                          key_name_of_code(k[ACTION_RIGHT]));
            return;
        }
    }
    const char* name = line.action >= 0 ? key_name_of_code(game_settings.keys[line.action]) : nullptr;
    std::snprintf(out, static_cast<size_t>(size), "%s", name ? name : line.keys);
}

static void draw_key_list(void)
{
    i_draw_image(0, 0, title_back_image, IMAGE_TRANSPARENT);
    i_draw_text(0, HEADING_Y, TEXT_COLOR, key_list_heading);
    int row[2] = {0, 0};
    for (const KeyLine& line : key_lines) {
        int x = column_x[line.column];
        int y = LIST_FIRST_Y + row[line.column]++ * LIST_PITCH;
        if (!line.keys) {
            i_draw_text(x, y, HEADING_COLOR, line.what);
            continue;
        }
        char keys[64];
        line_keys(line, keys, sizeof keys);
        i_draw_text(x, y, TEXT_COLOR, keys);
        i_draw_text(x + WHAT_DX, y, TEXT_COLOR, line.what);
    }
    i_draw_text(0, FOOTER_Y, TEXT_COLOR, key_list_footer);
}

void key_list_screen(void)
{
    draw_key_list();
    if (menu_confirm_pressed() || menu_back_pressed()) {
        play_sound(SOUND_MENU_CONFIRM);
        scene = SCENE_SETTINGS;
    }
}
