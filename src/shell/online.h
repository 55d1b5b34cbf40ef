// The online sender: today's challenge, the player's token and the games waiting in the outbox, one request at a time.
#pragma once

// Once the game has started, and again when the ranking's settings changed: the server's base
// URL ("http://host:port", "" for none: then the game never uses the network at all) and the
// player's name for the ranking.
// Games left in the outbox by an earlier run are sent from the first passes on.
void online_start(const char* server, const char* name);

// When the browser gave a player without a name one of their own,
// after online_start: the name the server is asked to claim from now on.
void online_set_name(const char* name);

// Once a pass, after the screen ran. A daily game that just reached its result
// (game_result_raised) goes to the outbox and is sent, and
// so does a game the player sent with SEND_KEY (screens/online_sends.h) from the result screen or
// the history browser; a request under way is polled, never waited for; the next request starts
// when none is.
void online_pass(void);

// At the end, and when the ranking's settings changed: the server is forgotten (a request
// under way is dropped), so nothing more is sent until online_start again.
void online_stop(void);

// The server in use ("http://host:port", "" for none) and the player's name, for the ghost fetch's
// requests of the day's board.
const char* online_server(void);
const char* online_player_name(void);

// For tests: 1 while a request is under way or a game is waiting to be sent this run.
int online_busy(void);
