// The settings screen, reached from the title menu: sound, window, frame rate, keys and the online ranking, each
// change written to settings.ini at once; and the page listing every key of the game.
#pragma once

extern int settings_choice;   // the highlighted row, 0..settings_row_count() - 1; kept across visits
extern int settings_binding;  // 1 while the screen waits for the key to give the highlighted action
extern int settings_notice;   // what the line under the rows says (SETTINGS_NOTICE_*)
extern int settings_typing;   // 1 while the highlighted text row takes typed text (keys type, M does not mute)

enum {
    SETTINGS_NOTICE_NONE,
    SETTINGS_NOTICE_KEY_TAKEN,     // the key is another action's
    SETTINGS_NOTICE_KEY_RESERVED,  // the key keeps its own use (M, Q) or has no name in the file
    SETTINGS_NOTICE_NOT_WRITTEN,   // settings.ini could not be written
    SETTINGS_NOTICE_BAD_SERVER,    // the server typed is no http:// or https:// address
    SETTINGS_NOTICE_BAD_NAME,      // the name typed breaks the ranking's rule
    SETTINGS_NOTICE_TEXT_CUT,      // typed text past what the row holds was left out
    SETTINGS_NOTICE_COUNT
};

// The number of rows, and the row whose label is `label` (its Japanese text; -1 when none), for tests and the screen tour.
int settings_row_count(void);
int settings_row_of(const char* label);

// The settings scene's frame: Up/Down choose a row,
// Left/Right change its value, Z (Enter, Space) switches a value, waits for the key to bind or
// does what the row says or takes typed text (Enter keeps it, Escape cancels, Backspace deletes a
// character); X or Escape go back to the title.
void settings_screen(void);
// The key list scene's frame: the keys of a game, the
// menus, the replay theatre, the history and the pad; any confirm or back key returns to the settings.
void key_list_screen(void);
