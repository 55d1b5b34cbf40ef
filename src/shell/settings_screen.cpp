// The settings screen: a table of rows, each a setting with how it changes and what follows at
// once; and the list of every key. Lives in the shell because it edits the shell's settings.
#include "shell/settings_screen.h"

#include "platform/i_system.h"
#include "platform/i_text.h"
#include "platform/i_video.h"
#include "platform/utf8.h"
#include "screens/assets.h"
#include "screens/hints.h"
#include "screens/language.h"
#include "screens/look.h"
#include "screens/menu.h"
#include "screens/online_sends.h"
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
int settings_typing;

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
// LANGUAGE: the locale's, then each compiled language, going round like a CHOICE. TEXT: Z takes
// typed text for `text` (Enter keeps it when `acceptable`, else says `refusal`; Escape cancels).
enum { ROW_LEVEL, ROW_SWITCH, ROW_CHOICE, ROW_KEY, ROW_DO, ROW_LANGUAGE, ROW_TEXT };

static const char* const window_mode_names[] = {TR_MARK("ウィンドウ"), TR_MARK("全画面")};
static const char* const window_scale_names[] = {TR_MARK("デスクトップに合わせる"), "1x", "2x", "3x", "4x", "5x", "6x", "7x", "8x"};
static const char* const full_screen_fit_names[] = {TR_MARK("くっきり拡大"), TR_MARK("整数倍")};
static const char* const switch_names[] = {TR_MARK("オフ"), TR_MARK("オン")};
static const char language_auto_name[] = TR_MARK("自動（ロケールに従う）");
static const char no_text_name[] = TR_MARK("なし");
static_assert(sizeof window_scale_names / sizeof window_scale_names[0] == SCALE_LARGEST + 1, "auto, then 1..8");
static_assert(WINDOW_MODE_WINDOWED == 0 && WINDOW_MODE_FULLSCREEN == 1 && SCALE_AUTO == 0, "values index the names");
static_assert(FULL_SCREEN_SHARP == 0 && FULL_SCREEN_WHOLE == 1, "values index the names");

namespace {
struct SettingsRow {
    const char* label;
    int kind;
    int Settings::*field;      // LEVEL, SWITCH, CHOICE: the setting
    int top;                   // LEVEL: the highest value; CHOICE: how many values
    const char* const* names;  // CHOICE: the name of each value
    int action;                // KEY: the action whose key it is
    void (*act)(void);         // what follows a change (nullptr: nothing); DO: what the row does
    char (Settings::*text)[ONLINE_SETTING_MAX] = nullptr;  // TEXT: the setting
    int (*acceptable)(const char* typed) = nullptr;        // TEXT: 1 when the typed text may be kept
    int refusal = SETTINGS_NOTICE_NONE;                    // TEXT: the notice when it may not
    int needs_window = 0;  // 1: a desktop window's setting, not shown in a browser's page
};
}  // namespace
// One row a line of the screen, top to bottom; a row added here shows, changes and is written.
static const SettingsRow settings_rows[] = {
    {TR_MARK("言語"), ROW_LANGUAGE, &Settings::language, 0, nullptr, 0, apply_language_setting},
    {TR_MARK("効果音の音量"), ROW_LEVEL, &Settings::effects_volume, VOLUME_LEVELS, nullptr, 0, apply_volumes},
    {TR_MARK("音楽の音量"), ROW_LEVEL, &Settings::music_volume, VOLUME_LEVELS, nullptr, 0, apply_volumes},
    {TR_MARK("消音"), ROW_SWITCH, &Settings::mute, 2, switch_names, 0, apply_mute},
    {TR_MARK("画面"), ROW_CHOICE, &Settings::window_mode, 2, window_mode_names, 0, apply_window_settings, nullptr,
     nullptr, SETTINGS_NOTICE_NONE, 1},
    {TR_MARK("ウィンドウの大きさ"), ROW_CHOICE, &Settings::scale, SCALE_LARGEST + 1, window_scale_names, 0,
     apply_window_settings, nullptr, nullptr, SETTINGS_NOTICE_NONE, 1},
    {TR_MARK("なめらかに拡大"), ROW_SWITCH, &Settings::smooth, 2, switch_names, 0, apply_window_settings},
    {TR_MARK("全画面の拡大"), ROW_CHOICE, &Settings::full_screen_fit, 2, full_screen_fit_names, 0,
     apply_window_settings, nullptr, nullptr, SETTINGS_NOTICE_NONE, 1},
    {TR_MARK("フレームレート表示"), ROW_SWITCH, &Settings::show_fps, 2, switch_names, 0, nullptr},
    {TR_MARK("初心者向けの表示"), ROW_SWITCH, &Settings::newcomer_help, 2, switch_names, 0, nullptr},
    {TR_MARK("キー：上"), ROW_KEY, nullptr, 0, nullptr, ACTION_UP, nullptr},
    {TR_MARK("キー：下"), ROW_KEY, nullptr, 0, nullptr, ACTION_DOWN, nullptr},
    {TR_MARK("キー：左"), ROW_KEY, nullptr, 0, nullptr, ACTION_LEFT, nullptr},
    {TR_MARK("キー：右"), ROW_KEY, nullptr, 0, nullptr, ACTION_RIGHT, nullptr},
    {TR_MARK("キー：右回転"), ROW_KEY, nullptr, 0, nullptr, ACTION_TURN_CLOCKWISE, nullptr},
    {TR_MARK("キー：左回転"), ROW_KEY, nullptr, 0, nullptr, ACTION_TURN_COUNTERCLOCKWISE, nullptr},
    {TR_MARK("キー：休憩"), ROW_KEY, nullptr, 0, nullptr, ACTION_PAUSE, nullptr},
    {TR_MARK("キーを初期設定に戻す"), ROW_DO, nullptr, 0, nullptr, 0, reset_keys},
    {TR_MARK("キー一覧"), ROW_DO, nullptr, 0, nullptr, 0, open_key_list},
    {TR_MARK("ランキングのサーバー"), ROW_TEXT, nullptr, 0, nullptr, 0, apply_online_server_setting,
     &Settings::online_server, online_server_acceptable, SETTINGS_NOTICE_BAD_SERVER},
    {TR_MARK("ランキングでの名前"), ROW_TEXT, nullptr, 0, nullptr, 0, apply_online_settings, &Settings::online_name,
     online_name_acceptable, SETTINGS_NOTICE_BAD_NAME},
    {TR_MARK("戻る"), ROW_DO, nullptr, 0, nullptr, 0, leave_settings},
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
static const char heading[] = TR_MARK("設定");
static const char footer[] = TR_MARK("{up}/{down}：選ぶ　{left}/{right}：変える　{z}：決定　{x}：戻る");
static const char waiting_text[] = TR_MARK("キーを押してください…");
static const char waiting_footer[] = TR_MARK("新しいキーを押してください（5秒押さなければそのまま）");
static const char typing_footer[] = TR_MARK("入力して Enter：決定　Esc：取り消し　BS：1文字消す");
static const char* const notice_texts[] = {
    "",
    TR_MARK("そのキーは他の操作に使われています"),
    TR_MARK("M、Q、U と名前のないキーは選べません"),
    TR_MARK("settings.ini に書き込めませんでした"),  // in a browser: not_kept_in_page
    TR_MARK("サーバーは http:// か https:// で始め、空白や ? # を含めずに"),
    TR_MARK("名前は1〜16文字：文字、数字、空白、- _ ."),
    TR_MARK("長すぎる分は入りませんでした"),
};
static_assert(sizeof notice_texts / sizeof notice_texts[0] == SETTINGS_NOTICE_COUNT, "a text a notice");
static const char not_kept_in_page[] = TR_MARK("設定を保存できませんでした");

enum {
    LABEL_X = LOOK_LEFT + 24, VALUE_X = 330, VALUE_RIGHT = LOOK_RIGHT, FIRST_ROW_Y = LOOK_CONTENT_Y, ROW_PITCH = 21,
    SHOWN_ROWS = 17, NOTICE_Y = LOOK_HINT_Y - 24, MORE_X = LOOK_LEFT
};
enum { TYPING_COLOR = 0x80FFFF };
static_assert(FIRST_ROW_Y + SHOWN_ROWS * ROW_PITCH <= NOTICE_Y, "the rows shown end above the notice");
// A key not pressed within this many frames leaves the binding as it was; Backspace held this
// long deletes a character every BACKSPACE_EVERY frames.
enum { BINDING_WAIT_FRAMES = 300, BACKSPACE_REPEAT_AFTER = 30, BACKSPACE_EVERY = 4 };

static int binding_frames;  // frames waited for the key to bind
static int first_shown;     // the row at the top of the screen: the list scrolls with the choice
static char typed_line[ONLINE_SETTING_MAX];  // the text row's value as typed so far

static const SettingsRow& chosen_row(void) { return settings_rows[settings_choice]; }

// The rows this machine can use: a browser's page has no window to open, size or fit.
static int row_shown(int k) { return !(settings_rows[k].needs_window && i_in_browser()); }

// The next row shown after row k going `step` (-1 up, 1 down); k itself at either end.
static int next_shown_row(int k, int step)
{
    for (int n = k + step; n >= 0 && n < ROW_COUNT; n += step)
        if (row_shown(n))
            return n;
    return k;
}

// How many rows are shown from row `from` up to, not including, row `to`.
static int shown_rows_between(int from, int to)
{
    int count = 0;
    for (int k = from; k < to; k++)
        count += row_shown(k);
    return count;
}

// How many values a CHOICE offers now: the window's size only those whose window fits the desktop.
static int row_top(const SettingsRow& row)
{
    if (row.field == &Settings::scale)
        return 1 + i_largest_window_scale();
    return row.top;
}

// The rows shown keep the highlighted one in view.
static void scroll_to_choice(void)
{
    if (settings_choice < first_shown)
        first_shown = settings_choice;
    while (shown_rows_between(first_shown, settings_choice) >= SHOWN_ROWS)
        first_shown = next_shown_row(first_shown, 1);
}

// --- Typed text as it can be shown ---

// `text` with every character the font cannot draw, and every stray byte, as "?" (the text
// itself is kept and sent as typed).
static void drawable_text(const char* text, char* out, int size)
{
    int length = 0;
    for (const char* c = text; *c && length + 5 < size;) {
        int code;
        int bytes = decode_utf8(reinterpret_cast<const unsigned char*>(c), &code);
        char one[5] = {};
        std::memcpy(one, c, static_cast<size_t>(bytes));
        const char* shown = code < 0 || i_text_missing_glyphs(font_small, one) > 0 ? "?" : one;
        length += std::snprintf(out + length, static_cast<size_t>(size - length), "%s", shown);
        c += bytes;
    }
    out[length] = '\0';
}

// A value too wide for its column: its end while typing (where the next character goes), else
// its beginning, the rest as "…".
static void fit_value(char* text, int size, int keep_end)
{
    static const char more[] = "…";
    int room = VALUE_RIGHT - VALUE_X;
    if (i_text_width(font_small, text) <= room)
        return;
    char cut[ONLINE_SETTING_MAX * 2];
    int length = static_cast<int>(std::strlen(text));
    int begin = 0;
    do {
        if (keep_end) {
            begin += utf8_char_length(text + begin);
            std::snprintf(cut, sizeof cut, "%s%s", more, text + begin);
        } else {
            length = utf8_previous_char(text, length);
            std::snprintf(cut, sizeof cut, "%.*s%s", length, text, more);
        }
    } while (begin < length && i_text_width(font_small, cut) > room);
    std::snprintf(text, static_cast<size_t>(size), "%s", cut);
}

static void text_value(const SettingsRow& row, int typing, char* out, int size)
{
    const char* value = typing ? typed_line : game_settings.*row.text;
    if (!typing && value[0] == '\0') {
        std::snprintf(out, static_cast<size_t>(size), "%s", tr(no_text_name));
        return;
    }
    drawable_text(value, out, size - 4);
    if (typing)
        std::strcat(out, "_");  // where the next character goes
    fit_value(out, size, typing);
}

static void value_text(const SettingsRow& row, int typing, char* out, int size)
{
    int value = row.field ? game_settings.*row.field : 0;
    const char* name = nullptr;
    if (row.kind == ROW_TEXT) {
        text_value(row, typing, out, size);
        return;
    }
    if (row.kind == ROW_KEY)
        name = key_name_of_code(game_settings.keys[row.action]);
    else if (row.kind == ROW_LANGUAGE)
        name = value == LANGUAGE_UNSET ? tr(language_auto_name) : language_name(value);
    else if (row.names && value >= 0 && value < row.top)
        name = tr(row.names[value]);
    if (row.kind == ROW_DO)
        std::snprintf(out, static_cast<size_t>(size), "%s", "");
    else if (name)
        std::snprintf(out, static_cast<size_t>(size), "%s", name);
    else
        std::snprintf(out, static_cast<size_t>(size), "%d", value);
}

static const char* footer_text(void)
{
    if (settings_binding)
        return waiting_footer;
    return settings_typing ? typing_footer : footer;
}

static const char* notice_text(void)
{
    if (settings_notice == SETTINGS_NOTICE_NOT_WRITTEN && i_in_browser())
        return not_kept_in_page;
    return notice_texts[settings_notice];
}

static void draw_settings(void)
{
    char hint[HINT_TEXT_MAX];
    hint_text(tr(footer_text()), hint, sizeof hint);
    look_screen(tr(heading), hint);
    LookBox rows = look_content_box();
    for (int k = first_shown, line = 0; k < ROW_COUNT && line < SHOWN_ROWS; k++) {
        if (!row_shown(k))
            continue;
        int selected = k == settings_choice;
        int color = selected && settings_typing ? TYPING_COLOR : menu_color(selected);
        int y = FIRST_ROW_Y + line++ * ROW_PITCH;
        char value[ONLINE_SETTING_MAX * 2];
        value_text(settings_rows[k], selected && settings_typing, value, sizeof value);
        if (selected)
            look_selection(y, ROW_PITCH);
        look_text_in(rows, LABEL_X, y, color, font_small, tr(settings_rows[k].label));
        look_text_in(rows, VALUE_X, y, color, font_small, selected && settings_binding ? tr(waiting_text) : value);
    }
    if (first_shown > 0)
        look_text_in(rows, MORE_X, FIRST_ROW_Y, TEXT_COLOR, font_small, "▲");
    if (shown_rows_between(first_shown, ROW_COUNT) > SHOWN_ROWS)
        look_text_in(rows, MORE_X, FIRST_ROW_Y + (SHOWN_ROWS - 1) * ROW_PITCH, TEXT_COLOR, font_small, "▼");
    if (settings_notice != SETTINGS_NOTICE_NONE)
        look_text_in(rows, LABEL_X, NOTICE_Y, NOTE_COLOR, font_small, tr(notice_text()));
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
        int top = row_top(row);
        value = value >= top ? (step > 0 ? 0 : top - 1) : ((value + step) % top + top) % top;
    }
    if (value == before)
        return;
    play_sound(SOUND_MENU_MOVE);
    setting_changed(row);
}

// A key is refused when another action has it, when it keeps a use of its own everywhere
// (M mutes, Q quits from the pause, U sends a game to the ranking), or when the file has no name for it.
static int key_refusal(int code, int action)
{
    if (code == KEY_M || code == KEY_Q || code == SEND_KEY || !key_name_of_code(code))
        return SETTINGS_NOTICE_KEY_RESERVED;
    for (int a = 0; a < ACTION_COUNT; a++)
        if (a != action && game_settings.keys[a] == code)
            return SETTINGS_NOTICE_KEY_TAKEN;
    return SETTINGS_NOTICE_NONE;
}

// Reads the keyboard itself, so the key pressed is the key bound, whatever is bound now.
// A refused key leaves the row waiting for another, within the same five seconds.
static void wait_for_key(void)
{
    const SettingsRow& row = chosen_row();
    int code = raw_key_went_down();
    if (code < 0) {
        if (++binding_frames >= BINDING_WAIT_FRAMES)
            settings_binding = 0;
        return;
    }
    settings_notice = key_refusal(code, row.action);
    if (settings_notice != SETTINGS_NOTICE_NONE) {
        play_sound(SOUND_REFUSE);
        return;
    }
    settings_binding = 0;
    play_sound(SOUND_MENU_CONFIRM);
    game_settings.keys[row.action] = code;
    // The key is still down: it counts as held from before, so it acts only when pressed again.
    key_hold[action_game_key(row.action)] = 1;
    setting_changed(row);
}

// --- Typing a text row ---

static void start_typing(const SettingsRow& row)
{
    std::snprintf(typed_line, sizeof typed_line, "%s", game_settings.*row.text);
    settings_typing = 1;
    settings_notice = SETTINGS_NOTICE_NONE;
    i_take_text(1);
}

static void stop_typing(void)
{
    settings_typing = 0;
    i_take_text(0);
}

// Typed characters go on the end, each whole while it fits; control characters are not text.
static void add_typed(const char* typed)
{
    size_t length = std::strlen(typed_line);
    for (const char* c = typed; *c;) {
        size_t bytes = static_cast<size_t>(utf8_char_length(c));
        if (length + bytes >= sizeof typed_line) {
            settings_notice = SETTINGS_NOTICE_TEXT_CUT;  // a paste longer than the row holds
            return;
        }
        if (static_cast<unsigned char>(*c) >= 0x20 && *c != 0x7F) {
            std::memcpy(typed_line + length, c, bytes);
            length += bytes;
            typed_line[length] = '\0';
        }
        c += bytes;
    }
}

// Backspace takes the last character whole, however many bytes it is.
static void delete_last_character(void)
{
    int length = static_cast<int>(std::strlen(typed_line));
    typed_line[utf8_previous_char(typed_line, length)] = '\0';
}

static bool backspace_pressed(void)
{
    int held = key_hold[KEY_BACKSPACE];
    return raw_key_pressed(KEY_BACKSPACE) || (held > BACKSPACE_REPEAT_AFTER && held % BACKSPACE_EVERY == 0);
}

// The text is kept only as the row accepts it; refused, it stays to be mended.
static void keep_typed(const SettingsRow& row)
{
    if (!row.acceptable(typed_line)) {
        settings_notice = row.refusal;
        play_sound(SOUND_REFUSE);
        return;
    }
    play_sound(SOUND_MENU_CONFIRM);
    stop_typing();
    char* field = game_settings.*row.text;
    if (std::strcmp(field, typed_line) == 0)
        return;
    std::memset(field, 0, ONLINE_SETTING_MAX);  // whole, so that settings compare byte for byte
    std::memcpy(field, typed_line, std::strlen(typed_line));
    setting_changed(row);
}

// The keyboard itself, not the player's keys: Enter keeps, Escape cancels, whatever they are bound to.
static void type_text(void)
{
    const SettingsRow& row = chosen_row();
    add_typed(text_typed());
    if (backspace_pressed())
        delete_last_character();
    if (raw_key_pressed(KEY_ENTER) || raw_key_pressed(KEY_KEYPAD_ENTER)) {
        keep_typed(row);
    } else if (raw_key_pressed(KEY_ESCAPE)) {
        play_sound(SOUND_MENU_CONFIRM);
        settings_notice = SETTINGS_NOTICE_NONE;
        stop_typing();
    }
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
    case ROW_TEXT:
        play_sound(SOUND_MENU_CONFIRM);
        start_typing(row);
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
    if (key_pressed(KEY_UP))
        settings_choice = next_shown_row(settings_choice, -1);
    if (key_pressed(KEY_DOWN))
        settings_choice = next_shown_row(settings_choice, 1);
    if (settings_choice != before)
        play_sound(SOUND_MENU_MOVE);
    scroll_to_choice();
}

// Drawn before the keys, like the menus, so a change shows from the next frame.
void settings_screen(void)
{
    if (settings_choice < 0 || settings_choice >= ROW_COUNT || !row_shown(settings_choice))
        settings_choice = 0;
    scroll_to_choice();
    draw_settings();
    if (settings_binding) {
        wait_for_key();
        return;
    }
    if (settings_typing) {
        type_text();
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
    {0, nullptr, FIXED_KEYS, TR_MARK("ゲーム中")},
    {0, TR_MARK("矢印キー"), MOVE_KEYS, TR_MARK("カーソル移動")},
    {0, "Z", ACTION_TURN_CLOCKWISE, TR_MARK("右回転")},
    {0, "X", ACTION_TURN_COUNTERCLOCKWISE, TR_MARK("左回転")},
    {0, "Escape", ACTION_PAUSE, TR_MARK("休憩 / 再開")},
    {0, TR_MARK("Q（休憩中）"), FIXED_KEYS, TR_MARK("やめる（Z で決定）")},
    {0, "M", FIXED_KEYS, TR_MARK("音を消す / 戻す")},
    {0, "F11, Alt+Enter", FIXED_KEYS, TR_MARK("全画面")},
    {0, nullptr, FIXED_KEYS, TR_MARK("メニューと説明")},
    {0, TR_MARK("上、下"), FIXED_KEYS, TR_MARK("選ぶ")},
    {0, "Z, Enter, Space", FIXED_KEYS, TR_MARK("決定、ページ送り")},
    {0, "X, Escape", FIXED_KEYS, TR_MARK("戻る")},
    {0, TR_MARK("右、Tab"), FIXED_KEYS, TR_MARK("設定 / 履歴")},
    {0, TR_MARK("左"), FIXED_KEYS, TR_MARK("タイトル：今日の挑戦")},
    {0, nullptr, FIXED_KEYS, TR_MARK("パッド")},
    {0, TR_MARK("十字/スティック"), FIXED_KEYS, TR_MARK("矢印キー")},
    {0, "A, B", FIXED_KEYS, "Z, X"},
    {0, "Start, Back", FIXED_KEYS, "Escape, Q"},
    {1, nullptr, FIXED_KEYS, TR_MARK("リプレイシアター")},
    {1, "Space", FIXED_KEYS, TR_MARK("一時停止 / 再生")},
    {1, TR_MARK("右"), FIXED_KEYS, TR_MARK("4倍速")},
    {1, TR_MARK("Shift+右"), FIXED_KEYS, TR_MARK("16倍速")},
    {1, TR_MARK("左"), FIXED_KEYS, TR_MARK("5秒戻る")},
    {1, TR_MARK("Shift+左"), FIXED_KEYS, TR_MARK("最初に戻る")},
    {1, TR_MARK(". と ,"), FIXED_KEYS, TR_MARK("コマ送り（停止中）")},
    {1, "Tab", FIXED_KEYS, TR_MARK("表示を隠す / 出す")},
    {1, "T", FIXED_KEYS, TR_MARK("ここから遊ぶ")},
    {1, "Escape", FIXED_KEYS, TR_MARK("休憩（Q で出る）")},
    {1, "H", FIXED_KEYS, TR_MARK("キーの説明")},
    {1, nullptr, FIXED_KEYS, TR_MARK("履歴")},
    {1, TR_MARK("上、下"), FIXED_KEYS, TR_MARK("ゲームを選ぶ")},
    {1, "Z, Enter", FIXED_KEYS, TR_MARK("再生する")},
    {1, "R", FIXED_KEYS, TR_MARK("レースする")},
    {1, "Tab", FIXED_KEYS, TR_MARK("新しい順／高得点順")},
    {1, "X, Escape", FIXED_KEYS, TR_MARK("戻る")},
};

static const char key_list_heading[] = TR_MARK("キー一覧（設定で選んだキーを表示）");
static const char key_list_footer[] = TR_MARK("{z} か {x}：設定に戻る");

enum { LIST_FIRST_Y = LOOK_CONTENT_Y, LIST_PITCH = 20, KEYS_GAP = 10, COLUMNS_GAP = 16 };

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
    std::snprintf(out, static_cast<size_t>(size), "%s", name ? name : tr(line.keys));
}

// The widest keys and the widest "what" of a column, in the list's font.
static void column_widths(int column, int* keys_w, int* what_w)
{
    *keys_w = *what_w = 0;
    for (const KeyLine& line : key_lines) {
        if (line.column != column)
            continue;
        char keys[64];
        line_keys(line, keys, sizeof keys);
        int k = line.keys ? i_text_width(font_text, keys) : 0;
        int w = line.keys ? i_text_width(font_text, tr(line.what)) : 0;  // a heading spans both
        *keys_w = k > *keys_w ? k : *keys_w;
        *what_w = w > *what_w ? w : *what_w;
    }
}

// Each column's "what" texts start past its widest keys, and the right column past the left's
// widest line, so no two texts touch in any language.
static void key_list_columns(int keys_x[2], int what_x[2])
{
    int keys_w = 0, what_w = 0;
    column_widths(0, &keys_w, &what_w);
    keys_x[0] = LOOK_LEFT;
    what_x[0] = keys_x[0] + keys_w + KEYS_GAP;
    keys_x[1] = what_x[0] + what_w + COLUMNS_GAP;
    column_widths(1, &keys_w, &what_w);
    what_x[1] = keys_x[1] + keys_w + KEYS_GAP;
}

static void draw_key_list(void)
{
    char hint[HINT_TEXT_MAX];
    hint_text(tr(key_list_footer), hint, sizeof hint);
    look_screen(tr(key_list_heading), hint);
    LookBox box = look_content_box();
    int row[2] = {0, 0};
    int keys_x[2], what_x[2];
    key_list_columns(keys_x, what_x);
    for (const KeyLine& line : key_lines) {
        int x = keys_x[line.column];
        int y = LIST_FIRST_Y + row[line.column]++ * LIST_PITCH;
        if (!line.keys) {
            look_text_in(box, x, y, LOOK_HEADING_COLOR, font_text, tr(line.what));
            continue;
        }
        char keys[64];
        line_keys(line, keys, sizeof keys);
        look_text_in(box, x, y, TEXT_COLOR, font_text, keys);
        look_text_in(box, what_x[line.column], y, TEXT_COLOR, font_text, tr(line.what));
    }
}

void key_list_screen(void)
{
    draw_key_list();
    if (menu_confirm_pressed() || menu_back_pressed()) {
        play_sound(SOUND_MENU_CONFIRM);
        scene = SCENE_SETTINGS;
    }
}
