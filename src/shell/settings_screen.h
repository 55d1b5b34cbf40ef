// The settings screen, reached from the title menu: sound, window, frame rate and keys, each
// change written to settings.ini at once; and the page listing every key of the game.
#pragma once

extern int settings_choice;   // the highlighted row, 0..settings_row_count() - 1; kept across visits
extern int settings_binding;  // 1 while the screen waits for the key to give the highlighted action
extern int settings_notice;   // what the line under the rows says (SETTINGS_NOTICE_*)

enum {
    SETTINGS_NOTICE_NONE,
    SETTINGS_NOTICE_KEY_TAKEN,     // the key is another action's
    SETTINGS_NOTICE_KEY_RESERVED,  // the key keeps its own use (M, Q) or has no name in the file
    SETTINGS_NOTICE_NOT_WRITTEN,   // settings.ini could not be written
};

// The number of rows, and the row whose label is `label` (-1 when none), for tests.
int settings_row_count(void);
int settings_row_of(const char* label);

// Called by the frame loop once a pass while scene is SCENE_SETTINGS: Up/Down choose a row,
// Left/Right change its value, Z (Enter, Space) switches a value, waits for the key to bind or
// does what the row says; X or Escape go back to the title.
void settings_screen(void);
// Called by the frame loop once a pass while scene is SCENE_KEY_LIST: the keys of a game, the
// menus, the replay theatre, the history and the pad; any confirm or back key returns to the settings.
void key_list_screen(void);
