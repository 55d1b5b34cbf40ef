// The look, the Up/Down handling and the confirm and back keys shared by the menus.
#include "screens/menu.h"

#include "platform/i_text.h"
#include "save/replay_file.h"
#include "save/score_file.h"
#include "screens/assets.h"
#include "screens/language.h"
#include "screens/scene.h"
#include "screens/sounds.h"

// The keys a player tries to choose with, and to go back with.
static const int confirm_keys[] = {KEY_Z, KEY_ENTER, KEY_KEYPAD_ENTER, KEY_SPACE};
static const int back_keys[] = {KEY_X, KEY_ESCAPE};

static bool any_pressed(const int* codes, int count)
{
    for (int k = 0; k < count; k++)
        if (key_pressed(codes[k]))
            return true;
    return false;
}

bool menu_confirm_pressed(void)
{
    if (key_pressed(KEY_Z))
        return true;
    bool alt = key_hold[KEY_LEFT_ALT] > 0 || key_hold[KEY_RIGHT_ALT] > 0;
    return !alt && any_pressed(confirm_keys, sizeof confirm_keys / sizeof confirm_keys[0]);
}

bool menu_back_pressed(void) { return any_pressed(back_keys, sizeof back_keys / sizeof back_keys[0]); }

int menu_font(int selected) { return selected ? font_large : font_small; }

int menu_color(int selected) { return selected ? MENU_SELECTED_COLOR : MENU_COLOR; }

void move_menu_choice(int* choice)
{
    int before = *choice;
    if (key_pressed(KEY_UP) && --*choice < 1)
        *choice = MENU_ITEM_COUNT;
    if (key_pressed(KEY_DOWN) && ++*choice > MENU_ITEM_COUNT)
        *choice = 1;
    if (*choice != before)
        play_sound(SOUND_MENU_MOVE);
}

void draw_slot_score(int x, int y, int slot, int color, int font)
{
    if (replay_slot_filled(slot))
        i_draw_font_textf(x, y, color, font, MENU_EDGE_COLOR, tr("%dpts"), replay_scores[slot - 1]);
    else
        i_draw_font_text(x, y, color, font, MENU_EDGE_COLOR, "----");
}
