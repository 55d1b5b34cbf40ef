// The look and the Up/Down handling shared by the three menus.
#include "screens/menu.h"

#include "screens/assets.h"
#include "screens/scene.h"
#include "screens/sounds.h"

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
