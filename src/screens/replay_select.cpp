// The replay selection: pick a slot to watch, open the history of games, or go back to the title.
#include "screens/replay_select.h"

#include "platform/i_text.h"
#include "platform/i_video.h"
#include "puzzle/game.h"
#include "save/replay_file.h"
#include "save/score_file.h"
#include "screens/history_browser.h"
#include "screens/hints.h"
#include "screens/language.h"
#include "screens/menu.h"
#include "screens/playback_screen.h"
#include "screens/race.h"
#include "screens/sounds.h"
#include "screens/assets.h"
#include "screens/scene.h"

int replay_choice = 1;

enum { PROMPT_COLOR = 0xFFFFFF, ITEM_X = 30, SCORE_X = 170, BACK_ITEM = 4, HISTORY_LINE_Y = 220 };
enum { RACE_HINT_Y = 250 };

// Item k of the list is row k - 1: the three slots, then "back".
static const char* const replay_items[MENU_ITEM_COUNT] = {TR_MARK("replay1"), TR_MARK("replay2"),
                                                                  TR_MARK("replay3"), TR_MARK("back")};
static const int replay_item_y[MENU_ITEM_COUNT] = {40, 80, 120, 160};

// A slot's score comes from the score file; a slot without a replay file shows none.
static void draw_replay_list(void)
{
    i_draw_image(0, 0, title_back_image, IMAGE_TRANSPARENT);
    i_draw_text(0, 0, PROMPT_COLOR, tr("見たいリプレイを選択してください。"));
    for (int k = 0; k < MENU_ITEM_COUNT; k++) {
        int selected = replay_choice == k + 1;
        int font = menu_font(selected), color = menu_color(selected);
        i_draw_font_text(ITEM_X, replay_item_y[k], color, font, MENU_EDGE_COLOR, tr(replay_items[k]));
        if (k + 1 < BACK_ITEM)
            draw_slot_score(SCORE_X, replay_item_y[k], k + 1, color, font);
    }
    char line[HINT_TEXT_MAX];
    hint_text(tr("history {right}"), line, sizeof line);
    i_draw_font_text(ITEM_X, HISTORY_LINE_Y, MENU_COLOR, font_small, MENU_EDGE_COLOR, line);
    i_draw_text(ITEM_X, RACE_HINT_Y, PROMPT_COLOR, tr("R: 選んだリプレイとレースする"));
}

// R races the slot's game; a slot without a replay file, or one that never ends, says no.
static void race_replay_choice(void)
{
    if (replay_choice < 1 || replay_choice > REPLAY_SLOTS || read_replay_file(replay_choice) < 0 ||
        race_loaded_replay() != 0) {
        play_sound(SOUND_REFUSE);
        return;
    }
    play_sound(SOUND_MENU_CONFIRM);
}

static void leave_to_title(void)
{
    play_sound(SOUND_MENU_CONFIRM);
    scene = SCENE_TITLE;
}

// A slot without a replay file plays nothing (it would re-enact whatever memory holds): a short
// sound says no.
static void confirm_replay_choice(void)
{
    if (replay_choice == BACK_ITEM) {
        leave_to_title();
        return;
    }
    if (replay_choice < 1 || replay_choice > REPLAY_SLOTS)
        return;
    if (read_replay_file(replay_choice) < 0) {
        play_sound(SOUND_REFUSE);
        return;
    }
    play_sound(SOUND_MENU_CONFIRM);
    open_playback();
}

// Everything is drawn before the keys, so a new selection shows from the next frame.
void replay_select_screen(void)
{
    draw_replay_list();
    move_menu_choice(&replay_choice);
    if (menu_confirm_pressed())
        confirm_replay_choice();
    else if (menu_back_pressed())
        leave_to_title();
    else if (key_pressed(KEY_RIGHT) || key_pressed(KEY_TAB))  // keys the slot menu has no use for
        open_history_browser();
    else if (key_pressed(RACE_KEY))
        race_replay_choice();
}
