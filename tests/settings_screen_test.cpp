// Through the frame loop: the settings screen changes each setting, follows it at once and writes
// settings.ini the moment it changes; keys are bound by pressing them, and conflicts are refused.
#include "screens_support.h"

#include "platform/null/i_null.h"
#include "screens/sounds.h"
#include "screens/language.h"
#include "shell/settings.h"
#include "shell/settings_screen.h"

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
        settings_notice = SETTINGS_NOTICE_NONE;
    }
    void TearDown() override
    {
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
        {"effects volume", KEY_RIGHT, "effects_volume = 9\n"},
        {"music volume", KEY_LEFT, "music_volume = 5\n"},
        {"mute", KEY_Z, "mute = yes\n"},
        {"window", KEY_RIGHT, "mode = fullscreen\n"},
        {"window size", KEY_LEFT, "scale = 8\n"},  // from "fit the desktop" round to the largest
        {"smooth, fill the window", KEY_SPACE, "smooth = yes\n"},
        {"frame rate shown", KEY_ENTER, "show_fps = no\n"},
        {"language", KEY_LEFT, "language = en\n"},  // from the locale's round to the last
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
    i_clear_screen();
    run_passes(1);
    EXPECT_EQ(count_color(570, 445, SCREEN_WIDTH, 462, 0xFFAA00), 0) << "no frame rate drawn";
}

// A level stops at its ends, and a step that changes nothing writes nothing.
TEST_F(SettingsScreen, LevelsStopAtTheirEnds)
{
    game_settings.music_volume = 10;
    settings_file_is("settings.ini", game_settings, 1);
    choose("music volume");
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
        {"key: turn clockwise", 0x24 /* J */, SETTINGS_NOTICE_NONE},
        {"key: up", KEY_X, SETTINGS_NOTICE_KEY_TAKEN},
        {"key: up", 0x24, SETTINGS_NOTICE_KEY_TAKEN},
        {"key: pause", KEY_M, SETTINGS_NOTICE_KEY_RESERVED},
        {"key: pause", KEY_Q, SETTINGS_NOTICE_KEY_RESERVED},
        {"key: pause", KEY_ENTER, SETTINGS_NOTICE_NONE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        choose(c.row);
        tap_key(KEY_ENTER);  // Z is J's once J turns clockwise
        ASSERT_EQ(settings_binding, 1);
        audio_set_muted(0);  // M, refused here, still mutes everywhere
        null_reset_sound_log();
        tap_key(c.key);
        EXPECT_EQ(settings_binding, 0);
        EXPECT_EQ(settings_notice, c.notice);
        ASSERT_GT(null_sound_count(), 0);
        EXPECT_EQ(null_sound(0).id, c.notice == SETTINGS_NOTICE_NONE ? SOUND_MENU_CONFIRM : SOUND_REFUSE);
    }
    EXPECT_EQ(game_settings.keys[ACTION_TURN_CLOCKWISE], 0x24);
    EXPECT_EQ(game_settings.keys[ACTION_UP], KEY_UP);
    EXPECT_EQ(game_settings.keys[ACTION_PAUSE], KEY_ENTER);
    EXPECT_NE(file_text().find("turn_clockwise = J\n"), std::string::npos);
    EXPECT_NE(file_text().find("pause = Enter\n"), std::string::npos);

    choose("reset keys to defaults");
    tap_key(KEY_SPACE);
    for (int a = 0; a < ACTION_COUNT; a++)
        EXPECT_EQ(game_settings.keys[a], action_game_key(a));
    EXPECT_NE(file_text().find("turn_clockwise = Z\n"), std::string::npos);
}

// Five seconds without a key leave the binding as it was.
TEST_F(SettingsScreen, AKeyNotPressedInTimeChangesNothing)
{
    choose("key: left");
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
    choose("effects volume");
    tap_key(KEY_LEFT);
    EXPECT_EQ(game_settings.effects_volume, 7);
    EXPECT_EQ(settings_notice, SETTINGS_NOTICE_NOT_WRITTEN);
    std::filesystem::remove_all("blocked");
}

}  // namespace
