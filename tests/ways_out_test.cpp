// Through the frame loop: the keys people try in the menus (Enter, keypad Enter, Space confirm;
// X and Escape go back) and every way out of a screen that has one.
#include "puzzle_support.h"
#include "screens_support.h"

#include "platform/i_text.h"
#include "puzzle/clock.h"
#include "puzzle/game.h"

#include "screens/help.h"
#include "screens/history_browser.h"
#include "screens/replay_select.h"
#include "screens/title.h"
#include "shell/settings.h"
#include "shell/settings_screen.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

class WaysOut : public ScreenTest {
protected:
    void SetUp() override { null_release_all_keys(); }
};

void on_title_replay_item(void)
{
    scene = SCENE_TITLE;
    title_frame = 1000;
    title_choice = 2;
}
void on_replay_select(void) { scene = SCENE_REPLAY_SELECT; }
void on_history(void) { open_history_browser(); }
void on_help(void)
{
    scene = SCENE_HELP;
    help_page = 2;
    help_tick = 10;
}
void on_settings(void)
{
    scene = SCENE_SETTINGS;
    settings_choice = 0;
}
void on_key_list(void) { scene = SCENE_KEY_LIST; }
// A live game whose "TIME UP" has shown for `waited` frames.
void on_time_up(int waited)
{
    new_live_game(3);
    countdown = 0;
    scene = SCENE_PLAY;
    set_board(filler_board());
    time_limit = play_frame - waited;
}
void on_time_up_waited(void) { on_time_up(TIME_UP_WAIT + 5); }
void on_time_up_waiting(void) { on_time_up(TIME_UP_WAIT - 30); }

TEST_F(WaysOut, EachKeyLeadsWhereItShould)
{
    struct Case {
        const char* where;
        void (*set_up)(void);
        std::initializer_list<int> keys;
        int scene;
    } cases[] = {
        {"title", on_title_replay_item, {KEY_Z}, SCENE_REPLAY_SELECT},
        {"title", on_title_replay_item, {KEY_ENTER}, SCENE_REPLAY_SELECT},
        {"title", on_title_replay_item, {KEY_KEYPAD_ENTER}, SCENE_REPLAY_SELECT},
        {"title", on_title_replay_item, {KEY_SPACE}, SCENE_REPLAY_SELECT},
        {"title, Alt+Enter is the full-screen key", on_title_replay_item, {KEY_LEFT_ALT, KEY_ENTER}, SCENE_TITLE},
        {"title", on_title_replay_item, {KEY_RIGHT}, SCENE_SETTINGS},
        {"title", on_title_replay_item, {KEY_TAB}, SCENE_SETTINGS},
        {"title has no way back", on_title_replay_item, {KEY_ESCAPE}, SCENE_TITLE},
        {"replay selection", on_replay_select, {KEY_X}, SCENE_TITLE},
        {"replay selection", on_replay_select, {KEY_ESCAPE}, SCENE_TITLE},
        {"history", on_history, {KEY_X}, SCENE_REPLAY_SELECT},
        {"history", on_history, {KEY_ESCAPE}, SCENE_REPLAY_SELECT},
        {"help", on_help, {KEY_X}, SCENE_TITLE},
        {"help", on_help, {KEY_ESCAPE}, SCENE_TITLE},
        {"settings", on_settings, {KEY_X}, SCENE_TITLE},
        {"settings", on_settings, {KEY_ESCAPE}, SCENE_TITLE},
        {"key list", on_key_list, {KEY_ESCAPE}, SCENE_SETTINGS},
        {"key list", on_key_list, {KEY_ENTER}, SCENE_SETTINGS},
        {"TIME UP", on_time_up_waited, {KEY_Z}, SCENE_RESULT},
        {"TIME UP", on_time_up_waited, {KEY_ENTER}, SCENE_RESULT},
        {"TIME UP", on_time_up_waited, {KEY_KEYPAD_ENTER}, SCENE_RESULT},
        {"TIME UP", on_time_up_waited, {KEY_SPACE}, SCENE_RESULT},
        {"TIME UP, Alt+Enter is the full-screen key", on_time_up_waited, {KEY_LEFT_ALT, KEY_ENTER}, SCENE_PLAY},
        {"TIME UP still waiting", on_time_up_waiting, {KEY_ENTER}, SCENE_PLAY},
    };
    for (const Case& c : cases) {
        c.set_up();
        null_release_all_keys();
        run_passes(1);
        hold_keys(c.keys);
        run_passes(1);
        EXPECT_EQ(scene, c.scene) << c.where << ", key " << *c.keys.begin();
        null_release_all_keys();
        run_passes(1);
    }
}

// "TIME UP" says how to go on once its wait is over, naming the key the player turns with.
std::vector<std::string> texts_drawn;
void note_text(int, int, int, const char* text) { texts_drawn.push_back(text); }

TEST_F(WaysOut, TimeUpSaysHowToGoOnOnceItHasWaited)
{
    struct Case {
        void (*set_up)(void);
        int turn_key;
        const char* prompt;  // nullptr: none yet
    } cases[] = {
        {on_time_up_waiting, KEY_Z, nullptr},
        {on_time_up_waited, KEY_Z, "Z：つづける"},
        {on_time_up_waited, 0x24 /* J */, "J：つづける"},
    };
    for (const Case& c : cases) {
        game_settings.keys[ACTION_TURN_CLOCKWISE] = c.turn_key;
        c.set_up();
        texts_drawn.clear();
        i_watch_text(note_text);
        run_passes(1);
        i_watch_text(nullptr);
        int prompts = 0;
        for (const std::string& text : texts_drawn)
            prompts += text.find("：つづける") != std::string::npos;
        EXPECT_EQ(prompts, c.prompt ? 1 : 0);
        if (c.prompt) {
            EXPECT_NE(std::find(texts_drawn.begin(), texts_drawn.end(), c.prompt), texts_drawn.end()) << c.prompt;
        }
    }
    game_settings.keys[ACTION_TURN_CLOCKWISE] = KEY_Z;
    scene = SCENE_TITLE;
}

// The settings' key list row and the keys page come back the way they went; the last row is back.
TEST_F(WaysOut, SettingsRowsLeadToTheKeyListAndBack)
{
    on_settings();
    run_passes(1);
    for (int k = 0; k + 1 < settings_row_count(); k++)
        tap_key(KEY_DOWN);
    int key_list_row = settings_row_of("キー一覧");
    ASSERT_GE(key_list_row, 0);
    for (int k = settings_row_count() - 1; k > key_list_row; k--)
        tap_key(KEY_UP);
    hold_keys({KEY_ENTER});
    run_passes(1);
    EXPECT_EQ(scene, SCENE_KEY_LIST);
    null_release_all_keys();
    run_passes(1);
    tap_key(KEY_DOWN);  // the list has no selection: nothing moves
    EXPECT_EQ(scene, SCENE_KEY_LIST);
    hold_keys({KEY_X});
    run_passes(1);
    EXPECT_EQ(scene, SCENE_SETTINGS);
    null_release_all_keys();
    run_passes(1);
    for (int k = key_list_row; k + 1 < settings_row_count(); k++)
        tap_key(KEY_DOWN);
    hold_keys({KEY_Z});
    run_passes(1);
    EXPECT_EQ(scene, SCENE_TITLE) << "the last row is back";
}

}  // namespace
