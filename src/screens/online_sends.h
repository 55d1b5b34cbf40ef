// Games the player sends to the ranking by hand: U on the result screen and in the history browser, and the line each shows.
#pragma once

#include "save/history.h"
#include "screens/daily_entry.h"

// SEND_KEY sends a game: a key no screen had a use for (U for "upload"; S would read as "save"
// beside the result screen's replay slots). HISTORY_SENDS_MAX games of the history are followed
// at once, each with its line.
enum { HISTORY_SENDS_MAX = 8 };
extern const int SEND_KEY;

// What becomes of a game of the history the player sent.
enum { HISTORY_SEND_FREE, HISTORY_SEND_ASKED, HISTORY_SEND_UNDER_WAY, HISTORY_SEND_DONE };
struct HistorySend {
    char name[HISTORY_NAME_MAX];  // the game's file in the history folder
    char note[ONLINE_NOTE_MAX];   // sending, the rank, or why not
    int state;                    // HISTORY_SEND_*
};
// Written here (a game asked for) and by the online sender through history_send_said; read by the browser.
extern HistorySend history_sends[HISTORY_SENDS_MAX];

// 1 once the game on the result screen went to the outbox (a daily game at once, any other on
// SEND_KEY): written only by the online sender, which clears it when the next game ends.
extern int result_game_queued;

// Every frame of the result screen, after its menu, with whether the game fits a replay
// file: shows the note of the game's sending, if any; else, while a server is set and the game is
// not yet queued, shows the hint and reads SEND_KEY.
void result_send_frame(int game_fits);
// 1 once when SEND_KEY asked for the result's game.
int take_result_send_request(void);

// Every frame of the history browser: while a server is set, shows the hint (or the
// selected game's note) under the list and reads SEND_KEY for `game` (nullptr: no game listed).
// A game given up from the pause is refused with a sound and a note on its line; an unreadable
// one with the sound alone; one already asked for this run is not asked for twice.
void history_send_frame(const HistoryGame* game, int y);
// The note of the game named `name` on its line, or nullptr.
const char* history_send_note(const char* name);
// The index of a game asked for (now under way), or -1.
int take_history_send_request(void);
// When the online sender starts: no game of the history is sent or asked for.
void forget_history_sends(void);
// What became of history_sends[index]: its line says `text`.
void history_send_said(int index, const char* text);
