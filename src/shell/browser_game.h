// The game as the browser's page runs it: its command line, its player's name, and the replays and places the page asks for.
#pragma once

// The program's start in the page, instead of game_open's command line: the saves in the page's
// storage folder, `server_url` ("" for none) as --server. A player without a name on the ranking
// (with a server set) gets the one `make_up_name` writes into out[0..size-1], kept in the
// settings. Returns as game_open does.
int browser_game_open(const char* server_url, void (*make_up_name)(char* out, int size));

// A replay file the page put at `path`: its playback from the start, or paused at `frame` (1
// and up) when frame > 0, the overlay shown unless `overlay` is 0. Returns 0, or -1 when the
// file is no replay (the game goes on as it was).
int browser_open_replay(const char* path, int frame, int overlay);
// A linked replay taken over at `frame` (1 and up): the game goes on live from there, a practice.
int browser_take_over_replay(const char* path, int frame);
// A linked replay raced from frame `from` (0: from its start): its ghost beside a live game.
int browser_race_replay(const char* path, int from);
// The page's download list: the path of replay slot `slot` (1..REPLAY_SLOTS), or of the history
// folder for slot 0; "" when there is none.
const char* browser_replay_place(int slot);
// Tests: the line the title (0) or the result screen (1) shows of the daily challenge and the ranking.
const char* browser_online_note(int result);
