// The look and the Up/Down handling shared by the three menus: title, result and replay selection.
#pragma once

enum { MENU_ITEM_COUNT = 4 };
enum { MENU_SELECTED_COLOR = 0xFFFF00, MENU_COLOR = 0xFFFFFF, MENU_EDGE_COLOR = 0x000000 };

// Called by the menus while drawing an item: the selected item stands out in the large font
// and yellow, the others are small and white.
int menu_font(int selected);
int menu_color(int selected);

// Called by the menus once a frame: Up pressed moves the choice up (1 wraps to 4), then Down
// pressed moves it down (4 wraps to 1), so both in one frame cancel out. A move that changes
// the choice clicks.
void move_menu_choice(int* choice);
