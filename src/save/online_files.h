// The online ranking's files in the save folder: the player's token and the outbox of games not yet sent.
#pragma once

// ONLINE_TOKEN_MAX: the longest token kept; ONLINE_TOKEN_NAME_MAX: the longest name kept with
// it (terminators included); OUTBOX_NAME_MAX: an outbox file's name.
enum { ONLINE_TOKEN_MAX = 128, ONLINE_TOKEN_NAME_MAX = 200, OUTBOX_NAME_MAX = 40 };

// When the online sender starts: the token the server gave this player, from
// "online_token" (the token, then on a line of its own the name it was given for), into
// token[0..token_size-1] and the name into name[0..name_size-1] (empty for a file written before
// names were kept beside tokens). Returns 0, or -1 when there is none (both empty), a reservation
// (below) included.
int read_online_token(char* token, int token_size, char* name, int name_size);
// When the server gave a token for `name`: writes "online_token",
// readable by the player alone (mode 0600), atomically. Returns 0 or -1.
int write_online_token(const char* token, const char* name);
// Before `name` is claimed: "online_token" made to hold the room of the
// longest token (on a line no token is, read as none), so the token the claim brings can be kept
// even if the disk fills meanwhile. Returns 0, or -1 when it cannot be kept (a full disk, a copy
// that may not save): the name is then not claimed, since a token that is not kept loses it.
int reserve_online_token(const char* name);

// When a game is to be sent: keeps `size` bytes (a replay file) in
// "outbox/" (made when missing, mode 0700) under a new name ordered by time, written into
// name[0..name_size-1]. Returns 0, or -1 when it could not be kept (name empty).
int outbox_put(const unsigned char* bytes, int size, char* name, int name_size);
// When the player sends a game of the history: the file at `path` gets
// a second name in the outbox (a hard link: nothing is read or copied, so the frame loop never
// waits on the file's bytes; a copy where the file system has no hard links, as the browser's,
// whose files are in memory), as outbox_put names it. Returns 0, or -1 (name empty).
int outbox_link(const char* path, char* name, int name_size);
// At start-up and after each send: the oldest outbox file whose name
// sorts after `after` ("" for any), its name written into name[0..size-1]. A game is read by the
// save folder's rules (a regular file, or a link to one of the player's) and has a replay file's
// size; it is opened for reading here, so whoever reads it later reads what was checked. Returns
// the descriptor; OUTBOX_NOT_A_GAME for an entry that is none (a folder, pipe, device, unreadable
// file or any other link: passed over, never read or removed); OUTBOX_EMPTY when no name is left.
enum { OUTBOX_EMPTY = -1, OUTBOX_NOT_A_GAME = -2 };
int outbox_open_oldest(const char* after, char* name, int size);
// Called once a game was answered for (ranked, or refused for good). Returns 0 or -1.
int outbox_remove(const char* name);
