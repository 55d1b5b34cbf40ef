// The history of games: every finished live game kept as a replay file, pruned, listed with its figures.
#pragma once

#include "puzzle/figures.h"

// The folder keeps the best and the latest games; anything in neither group is removed.
enum { HISTORY_KEEP_BEST = 50, HISTORY_KEEP_LATEST = 200 };
// Most files one listing holds (the game keeps 250 at most; the rest is room for games copied in);
// a folder with more lists the newest by name.
enum { HISTORY_LIST_MAX = 8192, HISTORY_NAME_MAX = 48 };
enum { HISTORY_NEWEST_FIRST = 0, HISTORY_BEST_FIRST = 1 };

// How a kept game ended: played to "TIME UP", or given up from the pause (its name says so).
enum { GAME_FINISHED = 0, GAME_QUIT = 1 };
// What a kept game was: a game played from its start, a practice taken over from a replay
// ("_practice" and the playback frame it was taken at in its name; never one of the best), or a
// race against a ghost ("_race").
enum { HISTORY_PLAIN = 0, HISTORY_PRACTICE = 1, HISTORY_RACE = 2 };
enum { TAKEN_AT_DIGITS_MAX = 6 };

// One file of a listing.
struct HistoryGame {
    char name[HISTORY_NAME_MAX];  // the file name inside the folder
    long long size;               // bytes, and the modification time in nanoseconds,
    long long modified_ns;        // which decide whether the index still describes it
    int readable;                 // 0: not a replay file (wrong size, unreadable, endless)
    int quit;                     // 1: the game was given up from the pause (history_name_quit)
    int kind;                     // HISTORY_* (history_name_kind), and for a practice
    int taken_at;                 // the playback frame it was taken over at
    GameFigures figures;          // all zero when unreadable
    int pending;                  // 1 while it waits to be described (start_history_listing)
};

// Re-enacts the replay file at `path` into `figures`. Returns 0, or -1 when the file is not a
// replay that plays to its end. It plays on the game's state, board and generator (so never
// while a game or a playback is running) and leaves memory's log and seed alone.
typedef int (*MeasureReplay)(const char* path, GameFigures* figures);

// The last listing, owned here and written only by list_history and sort_history.
extern HistoryGame history_games[HISTORY_LIST_MAX];
extern int history_game_count;

// The history folder, save_path("history"), into out[0..size-1]. Returns 0, or -1 when it does
// not fit.
int history_folder_path(char* out, int size);

// Once the lock on the save folder is held: removes what a write cut short left in the
// history folder (NAME.dat.XXXXXX and index.txt.XXXXXX, regular files of this user).
void remove_stale_history_temporaries(void);

// When a live game reaches the result screen (`how` GAME_FINISHED) or is
// quit from the pause (GAME_QUIT): writes input_log, game_seed and score as a replay file named
// after the local time and the score, a quit game's name marked "_quit", into the history
// folder (made when missing, mode 0700), atomically, then prunes the folder. While saving is not
// allowed (file_io.h) nothing is written or removed. A game too long for the log
// is not kept. A failure (full disk, unwritable folder) writes one line
// on stderr and returns -1; the game goes on.
int save_game_to_history(int how);
// The same into `folder` with a given time (seconds since the epoch), for tests.
int save_game_to_history_at(const char* folder, long long when, int how);
// The same for a game of another kind (HISTORY_*), marked in its name; a practice with the
// playback frame `taken_at` (1 and up) it was taken over at. A practice or a race quit from the
// pause is marked with its kind alone.
int save_marked_game_to_history(int how, int kind, int taken_at);
int save_marked_game_to_history_at(const char* folder, long long when, int how, int kind, int taken_at);

// The file name of a game that ended at `when` (local time) with `score`:
// "2026-12-16_21-04-33_012345.dat". Returns 0, or -1 when it does not fit.
int history_file_name(long long when, int score, char* out, int size);
// Reads the score out of a history file name (a quit game's "..._012345_quit.dat" too); -1 when
// the name is not one.
int history_name_score(const char* name);
// 1 when `name` is the history name of a game quit from the pause, else 0.
int history_name_quit(const char* name);
// The HISTORY_* kind of a history name, with a practice's take-over frame in *taken_at (0 for
// the other kinds); HISTORY_PLAIN for a name that is not one.
int history_name_kind(const char* name, int* taken_at);

// Removes every history-named file of `folder` that is neither among the HISTORY_KEEP_BEST best
// scores (the newer first among equal scores) nor the HISTORY_KEEP_LATEST latest; other files
// stay. Returns the number removed, or -1 when the folder cannot be read.
int prune_history(const char* folder);

// All at once (the browser lists with start_history_listing): lists every *.dat
// file of `folder` into history_games with its figures, taken from the folder's index when the
// file's size and time match it and from `measure` otherwise. With `keep_index` the index is
// written back when anything changed. Returns the count, or -1 when the folder cannot be read.
int list_history(const char* folder, MeasureReplay measure, int keep_index);
// For the history browser when it opens: the same listing, but only the names are read at
// once (newest first); each game is left pending (readable 0, figures zero) for
// describe_pending_history_game, so the frame loop can describe them a slice at a time, however
// many there are. Returns the count, or -1 as list_history.
int start_history_listing(const char* folder, MeasureReplay measure, int keep_index);
// Describes one pending game of the last listing, wherever sort_history has put it: from the
// index, or measured when the index does not know it. Once none is left, the index is written back
// as list_history writes it. Returns 1 while games are still pending, else 0.
int describe_pending_history_game(void);

// Every *.dat file of `folder`, however many, one at a time and
// in the folder's order, described as list_history describes them (the index is read, never
// written), to `visit` with `context`. Returns the count, or -1 when the folder cannot be read.
typedef void (*VisitGame)(const HistoryGame& game, void* context);
int walk_history(const char* folder, MeasureReplay measure, VisitGame visit, void* context);

// Orders history_games newest first (by name) or best first (by score, then newest).
void sort_history(int order);

// The MeasureReplay of the game's browser and of `vireel-replay stats`: reads the replay file at
// `path` with read_replay_log (memory's log and seed stay as they were, so a missing slot file
// still plays what it played before) and re-enacts it, rules only, with measure_playback.
// Returns 0, or -1 when it is not a regular file, cannot be read or never ends.
int measure_replay_file(const char* path, GameFigures* figures);

// The index file's name inside a history folder.
extern const char HISTORY_INDEX_NAME[];
