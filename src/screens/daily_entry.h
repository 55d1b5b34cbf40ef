// The daily challenge from the title (Left), and the lines the title and result screens show of the online ranking.
#pragma once

enum { ONLINE_NOTE_MAX = 128 };

// Written only by the online sender (shell/online.h), read by the screens that show them.
extern int online_server_set;                   // 1 when a server is set for this run
extern char title_online_note[ONLINE_NOTE_MAX];   // under the title menu: the daily challenge's state, "" for none
extern char result_online_note[ONLINE_NOTE_MAX];  // on the result screen: sending, the rank, or why not; "" for none

// 1 from the start of a daily game until the title shows again; read by the online sender,
// which sends the game that reaches the result screen while it is 1.
extern int daily_game_running;

// When the player asks for the daily (Left on the title, --daily): asks for today's seed
// (taken by the online sender), or says there is no server.
void ask_daily_game(void);
// 1 once when a daily game was asked for since the last call.
int take_daily_request(void);
// When today's attempt arrived: the title says whether it counts
// (`counts`: the day's first) or is practice, and starts the game with its seed a moment later,
// if the player still waits for it there.
void daily_seed_arrived(int seed, bool counts);
// When the attempt asked for will not come (no answer, a refused
// name or token, the sender stopped): the title shows `note` ("" for none, nullptr to leave the
// note as it is) and Left asks again.
void daily_attempt_ended(const char* note);
// When the player leaves the title for another screen: a daily game asked for and
// not yet started is forgotten, with its note.
void forget_daily_game(void);

// Every frame of the title: starts the daily game once its seed arrived; while the menu
// shows (`menu_shown`), draws the hint and the note and reads Left (a key the menu has no use for).
void daily_entry_frame(int menu_shown);

// For every note of the online ranking (which may hold a server's words
// of any length): `text` at (x, y) in `font` (-1: the default font, without an edge), cut with "…"
// where it would run past the frame's right edge.
void draw_online_note(int x, int y, int color, int font, int edge_color, const char* text);
