// The look, the Up/Down handling and the confirm and back keys shared by the menus: title, result,
// replay selection, history, help and the settings.
#pragma once

enum { MENU_ITEM_COUNT = 4 };
enum { MENU_SELECTED_COLOR = 0xFFFF00, MENU_COLOR = 0xFFFFFF, MENU_EDGE_COLOR = 0x000000 };

// A menu item's font and colour: the selected item stands out in the large font
// and yellow, the others are small and white.
int menu_font(int selected);
int menu_color(int selected);

// Once a frame: Up pressed moves the choice up (1 wraps to 4), then Down
// pressed moves it down (4 wraps to 1), so both in one frame cancel out. A move that changes
// the choice clicks.
void move_menu_choice(int* choice);

// For every menu, in place of reading Z alone: Z, Enter, keypad Enter or Space pressed this
// frame confirms (Alt+Enter switches full screen and confirms nothing).
bool menu_confirm_pressed(void);
// For the screens that have a way back: X or Escape pressed this frame.
bool menu_back_pressed(void);

// For the menus that list the replay slots (replay selection, result): the slot's (1..3) score
// (its replay's own, in replay_scores) as "%dpts" at (x, y), or "----" when it holds no replay file.
void draw_slot_score(int x, int y, int slot, int color, int font);
