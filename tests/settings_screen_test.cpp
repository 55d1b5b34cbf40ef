// Through the frame loop: the settings screen changes each setting, follows it at once and writes
// settings.ini the moment it changes; keys are bound by pressing them, and conflicts are refused.
#include "screens_support.h"

#include "platform/i_text.h"
#include "platform/null/i_null.h"
#include "screens/assets.h"
#include "screens/daily_entry.h"
#include "screens/sounds.h"
#include "screens/language.h"
#include "shell/online.h"
#include "shell/settings.h"
#include "shell/settings_screen.h"
#include "shell/options.h"
#include "shell/shell.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

class SettingsScreen : public ScreenTest {
protected:
    void SetUp() override
    {
        saved_ = game_settings;
        default_settings(&game_settings);
        std::remove("settings.ini");
        settings_file_is("settings.ini", game_settings, 1);
        audio_set_muted(0);
        null_release_all_keys();
        scene = SCENE_SETTINGS;
        settings_binding = 0;
        settings_typing = 0;
        i_take_text(0);
        settings_notice = SETTINGS_NOTICE_NONE;
    }
    void TearDown() override
    {
        online_stop();
        settings_typing = 0;
        i_take_text(0);
        game_settings = saved_;
        audio_set_muted(0);
        std::remove("settings.ini");
    }
    // Highlights the row labelled `label` and runs a pass with no key down.
    static void choose(const char* label)
    {
        settings_choice = settings_row_of(label);
        ASSERT_GE(settings_choice, 0) << label;
        null_release_all_keys();
        run_passes(1);
    }
    static std::string file_text(void)
    {
        std::ifstream in("settings.ini");
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

private:
    Settings saved_;
};

// Each row's change is in the file after the pass that made it, and the game follows it.
TEST_F(SettingsScreen, EachRowWritesItsSettingAtOnce)
{
    int scale = -1, fullscreen = -1;
    struct Case {
        const char* row;
        int key;
        const char* line;
    } cases[] = {
        {"効果音の音量", KEY_RIGHT, "effects_volume = 9\n"},
        {"音楽の音量", KEY_LEFT, "music_volume = 5\n"},
        {"消音", KEY_Z, "mute = yes\n"},
        {"画面", KEY_RIGHT, "mode = fullscreen\n"},
        {"ウィンドウの大きさ", KEY_LEFT, "scale = 8\n"},  // from "fit the desktop" round to the largest
        {"なめらかに拡大", KEY_SPACE, "smooth = yes\n"},
        {"全画面の拡大", KEY_RIGHT, "fullscreen_fit = whole\n"},
        {"フレームレート表示", KEY_ENTER, "show_fps = yes\n"},
        {"言語", KEY_LEFT, "language = en\n"},  // from the locale's round to the last
    };
    for (const Case& c : cases) {
        choose(c.row);
        tap_key(c.key);
        EXPECT_NE(file_text().find(c.line), std::string::npos) << c.row << " wrote:\n" << file_text();
    }
    EXPECT_EQ(audio_muted(), 1);
    EXPECT_STREQ(language_code(text_language), "en") << "the texts follow the language row";
    use_language(LANGUAGE_SOURCE);
    int width = 0, height = 0;
    i_window_state(&scale, &fullscreen, &width, &height);
    EXPECT_EQ(scale, 8);
    EXPECT_EQ(fullscreen, 1);
    EXPECT_EQ(null_full_screen_fit_asked(), FULL_SCREEN_WHOLE) << "full screen follows the fit at once";
    i_clear_screen();
    run_passes(1);
    EXPECT_GT(count_color(570, 445, SCREEN_WIDTH, 462, 0xFFAA00), 0) << "the frame rate drawn";
}

// The mode row and the window agree whatever switched full screen: the full-screen key, the
// row itself, or a change of the window's size after either.
TEST_F(SettingsScreen, TheModeRowAndTheFullScreenKeyStayInStep)
{
    enum { F11, MODE_ROW, SIZE_ROW };
    struct Case {
        const char* name;
        std::vector<int> steps;
    } cases[] = {
        {"the key alone", {F11}},
        {"the key, then the size", {F11, SIZE_ROW}},
        {"the key twice, then the size", {F11, F11, SIZE_ROW}},
        {"the row, then the key, then the size", {MODE_ROW, F11, SIZE_ROW}},
        {"the key, then the row", {F11, MODE_ROW}},
        {"the key, the row, the key", {F11, MODE_ROW, F11, SIZE_ROW}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        game_settings.window_mode = WINDOW_MODE_WINDOWED;
        game_settings.scale = SCALE_AUTO;
        apply_window_settings();
        run_passes(1);
        int expected = 0;  // full screen
        for (int step : c.steps) {
            if (step == F11) {
                null_press_full_screen_key();
                run_passes(1);
            } else {
                choose(step == MODE_ROW ? "画面" : "ウィンドウの大きさ");
                tap_key(KEY_RIGHT);
            }
            expected = step == SIZE_ROW ? expected : !expected;
            int scale = 0, fullscreen = 0, w = 0, h = 0;
            i_window_state(&scale, &fullscreen, &w, &h);
            EXPECT_EQ(fullscreen, expected);
            EXPECT_EQ(game_settings.window_mode, fullscreen ? WINDOW_MODE_FULLSCREEN : WINDOW_MODE_WINDOWED);
        }
    }
    game_settings.window_mode = WINDOW_MODE_WINDOWED;
    apply_window_settings();
}

// The size row offers only windows the desktop has room for, and none larger opens.
TEST_F(SettingsScreen, WindowSizesNeverGoBeyondTheDesktop)
{
    struct Case {
        int desktop_w, desktop_h, largest;
    } cases[] = {{1920, 1080, 2}, {1280, 800, 1}, {3840, 2160, 4}, {2560, 1440, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.desktop_h);
        null_set_desktop_size(c.desktop_w, c.desktop_h);
        game_settings.scale = SCALE_AUTO;
        choose("ウィンドウの大きさ");
        tap_key(KEY_LEFT);  // round from "fit the desktop" to the largest offered
        EXPECT_EQ(game_settings.scale, c.largest);
        tap_key(KEY_RIGHT);
        EXPECT_EQ(game_settings.scale, SCALE_AUTO);
        game_settings.scale = 8;  // from a file written on a larger desktop
        apply_window_settings();
        int scale = 0, fullscreen = 0, w = 0, h = 0;
        i_window_state(&scale, &fullscreen, &w, &h);
        EXPECT_EQ(scale, c.largest) << "the window opens no larger than the desktop";
    }
    null_set_desktop_size(0, 0);
    game_settings.scale = SCALE_AUTO;
    apply_window_settings();
}

// A level stops at its ends, and a step that changes nothing writes nothing.
TEST_F(SettingsScreen, LevelsStopAtTheirEnds)
{
    game_settings.music_volume = 10;
    settings_file_is("settings.ini", game_settings, 1);
    choose("音楽の音量");
    tap_key(KEY_RIGHT);
    EXPECT_EQ(game_settings.music_volume, 10);
    EXPECT_EQ(file_text(), "");
    for (int k = 0; k < 12; k++)
        tap_key(KEY_LEFT);
    EXPECT_EQ(game_settings.music_volume, 0);
    EXPECT_NE(file_text().find("music_volume = 0\n"), std::string::npos);
}

// The key pressed is the key bound; one another action has, M and Q are refused with a sound.
TEST_F(SettingsScreen, KeysAreBoundByPressingThemAndConflictsAreRefused)
{
    struct Case {
        const char* row;
        int key;
        int notice;
    } cases[] = {
        {"キー：右回転", 0x24 /* J */, SETTINGS_NOTICE_NONE},
        {"キー：上", KEY_X, SETTINGS_NOTICE_KEY_TAKEN},
        {"キー：上", 0x24, SETTINGS_NOTICE_KEY_TAKEN},
        {"キー：休憩", KEY_M, SETTINGS_NOTICE_KEY_RESERVED},
        {"キー：休憩", KEY_Q, SETTINGS_NOTICE_KEY_RESERVED},
        {"キー：休憩", KEY_U, SETTINGS_NOTICE_KEY_RESERVED},
        {"キー：休憩", KEY_ENTER, SETTINGS_NOTICE_NONE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        settings_binding = 0;  // a refused key left the row before waiting
        choose(c.row);
        tap_key(KEY_ENTER);  // Z is J's once J turns clockwise
        ASSERT_EQ(settings_binding, 1);
        null_reset_sound_log();
        tap_key(c.key);
        EXPECT_EQ(settings_notice, c.notice);
        EXPECT_EQ(settings_binding, c.notice != SETTINGS_NOTICE_NONE) << "a refused key keeps the row waiting";
        EXPECT_EQ(audio_muted(), 0) << "M waited for is not the mute";
        ASSERT_GT(null_sound_count(), 0);
        EXPECT_EQ(null_sound(0).id, c.notice == SETTINGS_NOTICE_NONE ? SOUND_MENU_CONFIRM : SOUND_REFUSE);
    }
    EXPECT_EQ(game_settings.keys[ACTION_TURN_CLOCKWISE], 0x24);
    EXPECT_EQ(game_settings.keys[ACTION_UP], KEY_UP);
    EXPECT_EQ(game_settings.keys[ACTION_PAUSE], KEY_ENTER);
    EXPECT_NE(file_text().find("turn_clockwise = J\n"), std::string::npos);
    EXPECT_NE(file_text().find("pause = Enter\n"), std::string::npos);

    choose("キーを初期設定に戻す");
    tap_key(KEY_SPACE);
    for (int a = 0; a < ACTION_COUNT; a++)
        EXPECT_EQ(game_settings.keys[a], action_game_key(a));
    EXPECT_NE(file_text().find("turn_clockwise = Z\n"), std::string::npos);
}

// The key just bound is still down: it does what it now stands for only when pressed again.
TEST_F(SettingsScreen, AKeyJustBoundDoesNotActUntilPressedAgain)
{
    int row = settings_row_of("キー：上");
    choose("キー：上");
    tap_key(KEY_Z);
    ASSERT_EQ(settings_binding, 1);
    hold_keys({KEY_W});
    run_passes(3);
    EXPECT_EQ(game_settings.keys[ACTION_UP], KEY_W);
    EXPECT_EQ(settings_choice, row) << "W held from the binding moved the selection";
    null_release_all_keys();
    run_passes(1);
    tap_key(KEY_W);
    EXPECT_EQ(settings_choice, row - 1) << "pressed again, W is up";
}

// Five seconds without a key leave the binding as it was.
TEST_F(SettingsScreen, AKeyNotPressedInTimeChangesNothing)
{
    choose("キー：左");
    tap_key(KEY_Z);
    run_passes(298);
    EXPECT_EQ(settings_binding, 1);
    run_passes(2);
    EXPECT_EQ(settings_binding, 0);
    EXPECT_EQ(game_settings.keys[ACTION_LEFT], KEY_LEFT);
    EXPECT_EQ(file_text(), "");
}

// A file that cannot be written is said under the rows; the setting still holds for the run.
TEST_F(SettingsScreen, AFileThatCannotBeWrittenIsSaid)
{
    std::filesystem::create_directory("blocked");
    std::ofstream("blocked/file").close();
    settings_file_is("blocked/file/settings.ini", game_settings, 1);
    choose("効果音の音量");
    tap_key(KEY_LEFT);
    EXPECT_EQ(game_settings.effects_volume, 7);
    EXPECT_EQ(settings_notice, SETTINGS_NOTICE_NOT_WRITTEN);
    std::filesystem::remove_all("blocked");
}

// --- The rows that take typed text ---

enum { SERVER_ROW, NAME_ROW };
const char* const text_row_labels[] = {"ランキングのサーバー", "ランキングでの名前"};
const char* const text_row_keys[] = {"server = ", "name = "};

char* text_field(int row) { return row == SERVER_ROW ? game_settings.online_server : game_settings.online_name; }

// Z starts typing, the text comes as the keyboard types it, Backspace takes whole characters,
// Enter keeps only what the row accepts (in the file at once), Escape cancels.
TEST_F(SettingsScreen, TextRowsTakeTypedTextAndKeepOnlyWhatTheyAccept)
{
    struct Case {
        int row;
        const char* before;
        const char* typed;
        int backspaces;
        int end_key;
        const char* kept;
        int notice;  // a refusal keeps the row typing
        int server_set;  // online_server_set afterwards, -1: not asked
    } cases[] = {
        {NAME_ROW, "", "Zoë", 1, KEY_ENTER, "Zo", SETTINGS_NOTICE_NONE, -1},  // ë is two bytes
        {NAME_ROW, "", "名前テスト", 2, KEY_KEYPAD_ENTER, "名前テ", SETTINGS_NOTICE_NONE, -1},
        {NAME_ROW, "Bob", "by", 0, KEY_ESCAPE, "Bob", SETTINGS_NOTICE_NONE, -1},
        {NAME_ROW, "", "abcdefghijklmnopq", 0, KEY_ENTER, "", SETTINGS_NOTICE_BAD_NAME, -1},  // 17
        {NAME_ROW, "", "abcdefghijklmnopq", 1, KEY_ENTER, "abcdefghijklmnop", SETTINGS_NOTICE_NONE, -1},
        {NAME_ROW, "", " Bob", 0, KEY_ENTER, "", SETTINGS_NOTICE_BAD_NAME, -1},
        {NAME_ROW, "", "Bob!", 0, KEY_ENTER, "", SETTINGS_NOTICE_BAD_NAME, -1},
        {NAME_ROW, "", "ᚠᚢ ᚦ", 0, KEY_ENTER, "ᚠᚢ ᚦ", SETTINGS_NOTICE_NONE, -1},  // a script the font lacks
        {NAME_ROW, "", "Bo\xFF", 1, KEY_ENTER, "Bo", SETTINGS_NOTICE_NONE, -1},  // a stray byte is one character
        {NAME_ROW, "", "Bo\x80", 1, KEY_ENTER, "Bo", SETTINGS_NOTICE_NONE, -1},
        {NAME_ROW, "", "Bo\xE3\x81", 2, KEY_ENTER, "Bo", SETTINGS_NOTICE_NONE, -1},  // cut short: two of them
        {SERVER_ROW, "", "http://127.0.0.1:8080", 0, KEY_ENTER, "http://127.0.0.1:8080", SETTINGS_NOTICE_NONE, 1},
        {SERVER_ROW, "", "ftp://host", 0, KEY_ENTER, "", SETTINGS_NOTICE_BAD_SERVER, -1},
        {SERVER_ROW, "", "http://a b", 0, KEY_ENTER, "", SETTINGS_NOTICE_BAD_SERVER, -1},
        {SERVER_ROW, "", "https://", 0, KEY_ENTER, "", SETTINGS_NOTICE_BAD_SERVER, -1},
        {SERVER_ROW, "", "http://host/?x=1#frag", 0, KEY_ENTER, "", SETTINGS_NOTICE_BAD_SERVER, -1},
        {SERVER_ROW, "http://x", "", 8, KEY_ENTER, "", SETTINGS_NOTICE_NONE, 0},  // empty: no network
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.typed) + " on " + text_row_labels[c.row]);
        std::snprintf(text_field(c.row), ONLINE_SETTING_MAX, "%s", c.before);
        settings_file_is("settings.ini", game_settings, 1);
        std::remove("settings.ini");
        choose(text_row_labels[c.row]);
        tap_key(KEY_Z);
        ASSERT_EQ(settings_typing, 1);
        EXPECT_EQ(null_taking_text(), 1);
        null_type_text(c.typed);
        run_passes(1);
        for (int k = 0; k < c.backspaces; k++)
            tap_key(KEY_BACKSPACE);
        null_reset_sound_log();
        tap_key(c.end_key);
        EXPECT_EQ(settings_notice, c.notice);
        EXPECT_EQ(settings_typing, c.notice != SETTINGS_NOTICE_NONE);
        EXPECT_EQ(null_taking_text(), settings_typing);
        ASSERT_GT(null_sound_count(), 0);
        EXPECT_EQ(null_sound(0).id, c.notice == SETTINGS_NOTICE_NONE ? SOUND_MENU_CONFIRM : SOUND_REFUSE);
        if (c.notice != SETTINGS_NOTICE_NONE) {
            EXPECT_STREQ(text_field(c.row), c.before) << "refused: nothing kept yet";
            tap_key(KEY_ESCAPE);
            EXPECT_EQ(settings_typing, 0);
        }
        EXPECT_STREQ(text_field(c.row), c.kept);
        if (std::strcmp(c.kept, c.before) != 0) {
            EXPECT_NE(file_text().find(std::string(text_row_keys[c.row]) + c.kept + "\n"), std::string::npos)
                << file_text();
        } else {
            EXPECT_EQ(file_text(), "");
        }
        if (c.server_set >= 0) {
            EXPECT_EQ(online_server_set, c.server_set) << "the sender follows the server at once";
        }
    }
}

// A paste longer than the row holds is cut at a character's end, and the row says so, whether it
// arrives over several passes or in one.
TEST_F(SettingsScreen, TypedTextPastTheRowsEndIsCutAndSaidSo)
{
    const std::string pieces[] = {"http://", std::string(60, 'a'), std::string(60, 'a'), std::string(60, 'a'),
                                  "aééééééé"};  // 188 bytes, then é after é
    for (int passes : {5, 1}) {
        SCOPED_TRACE(passes);
        std::snprintf(text_field(SERVER_ROW), ONLINE_SETTING_MAX, "%s", "");
        choose(text_row_labels[SERVER_ROW]);
        tap_key(KEY_Z);
        ASSERT_EQ(settings_typing, 1);
        std::string pasted;
        for (const std::string& piece : pieces) {
            pasted += piece;
            if (passes > 1) {
                null_type_text(piece.c_str());
                run_passes(1);
            }
        }
        if (passes == 1) {
            null_type_text(pasted.c_str());
            run_passes(1);
        }
        EXPECT_EQ(settings_notice, SETTINGS_NOTICE_TEXT_CUT);
        tap_key(KEY_ENTER);
        std::string kept = text_field(SERVER_ROW);
        EXPECT_EQ(kept.size(), static_cast<size_t>(ONLINE_SETTING_MAX - 2)) << "é is two bytes: one is not split";
        EXPECT_EQ(kept, pasted.substr(0, kept.size()));
        EXPECT_EQ(settings_notice, SETTINGS_NOTICE_NONE);
    }
}

// While a row takes text, the keys that type do only that: X does not leave, M does not mute,
// the arrows do not move; text typed before or after is not taken.
TEST_F(SettingsScreen, KeysThatTypeOnlyTypeWhileARowTakesText)
{
    int name_row = settings_row_of(text_row_labels[NAME_ROW]);
    null_type_text("lost");  // nobody takes text yet
    choose(text_row_labels[NAME_ROW]);
    tap_key(KEY_Z);
    const struct {
        int key;
        const char* typed;
    } presses[] = {{KEY_M, "m"}, {KEY_X, "x"}, {KEY_Q, "q"}, {KEY_DOWN, ""}, {KEY_SPACE, " "}, {KEY_Z, "z"}};
    for (const auto& press : presses) {
        hold_keys({press.key});
        null_type_text(press.typed);
        run_passes(1);
        null_release_all_keys();
        run_passes(1);
    }
    EXPECT_EQ(scene, SCENE_SETTINGS);
    EXPECT_EQ(settings_choice, name_row);
    EXPECT_EQ(audio_muted(), 0);
    tap_key(KEY_ENTER);
    EXPECT_STREQ(game_settings.online_name, "mxq z");
    null_type_text("after");
    run_passes(1);
    EXPECT_STREQ(game_settings.online_name, "mxq z");
}

// What the font cannot draw is kept and sent as typed, and shows as "?"; a value too wide for
// its column shows its beginning, and while typing its end.
std::vector<std::string> values_drawn;
void note_value(int x, int, int, const char* text)
{
    if (x == 330)  // the value column
        values_drawn.push_back(text);
}

bool drawn_like(const char* start, const char* end)
{
    for (const std::string& value : values_drawn) {
        EXPECT_LE(i_text_width(font_small, value.c_str()), 300) << value << ": wider than its column";
        if (value.rfind(start, 0) == 0 && value.size() >= std::strlen(end) &&
            value.compare(value.size() - std::strlen(end), std::string::npos, end) == 0)
            return true;
    }
    return false;
}

TEST_F(SettingsScreen, TextIsShownAsTheFontAllows)
{
    std::snprintf(game_settings.online_name, ONLINE_SETTING_MAX, "%s", "Zo ᚠᚢ");
    std::string long_server = "http://" + std::string(150, 'a') + ".example:8080";
    std::snprintf(game_settings.online_server, ONLINE_SETTING_MAX, "%s", long_server.c_str());
    choose(text_row_labels[NAME_ROW]);
    values_drawn.clear();
    i_watch_text(note_value);
    run_passes(1);
    EXPECT_TRUE(drawn_like("Zo ??", "Zo ??")) << "the runes the font lacks";
    EXPECT_TRUE(drawn_like("http://aaa", "aa…")) << "a long server shows its beginning";
    choose(text_row_labels[SERVER_ROW]);
    tap_key(KEY_Z);
    values_drawn.clear();
    run_passes(1);
    i_watch_text(nullptr);
    EXPECT_TRUE(drawn_like("…aa", ".example:8080_")) << "typing shows its end";
    EXPECT_STREQ(game_settings.online_name, "Zo ᚠᚢ");
}

}  // namespace
