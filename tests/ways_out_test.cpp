// Through the frame loop: the keys people try in the menus (Enter, keypad Enter, Space confirm;
// X and Escape go back) and every way out of a screen that has one.
#include "screens_support.h"

#include "screens/help.h"
#include "screens/history_browser.h"
#include "screens/replay_select.h"
#include "screens/title.h"
#include "shell/settings_screen.h"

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
