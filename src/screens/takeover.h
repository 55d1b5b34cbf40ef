// Taking over a replay in the theatre, and what kind of live game runs: from its start, a practice, a race.
#pragma once

#include "platform/keys.h"
#include "save/history.h"

// The theatre's key that takes over (T for "take over"; no theatre key had a use for it).
enum { TAKE_OVER_KEY = KEY_T };
enum { ORIGIN_DATE_MAX = 16 };

// The kind of the live game, a HISTORY_* value: written when a game starts (plain on the title,
// a practice by the take-over, a race by the race), read by the result screen and the history.
extern int live_kind;
extern int practice_taken_at;                  // a practice: the playback frame it was taken over at

// What the theatre plays, as told by whatever opened it: the replay's date when its file is a
// history file, and a practice's take-over frame for the progress bar's mark (0: none).
extern char theatre_origin[ORIGIN_DATE_MAX];
extern int theatre_mark;

// Whenever the theatre opens a playback: nothing is known of the replay.
void forget_theatre_file(void);
// When the theatre opens on a file (the history, the command line): learns the
// date and the mark from the file's name (a path or a bare name).
void note_theatre_file(const char* path);

// When TAKE_OVER_KEY is pressed in the theatre, before its transport keys: the frame
// shown (after seeking, paused or playing) is drawn once more, plain, and the game goes on live
// from exactly that state as a practice, from the next pass on.
void take_over_theatre(void);

// After each pass's screen: back on the title, the next game is plain.
void live_kind_pass(void);
// 1 when the live game may be the best score or go to a slot without asking (not a practice).
int live_game_may_be_best(void);
// 1 when the live game may be sent to the ranking (a game played from its start, no race).
int live_game_may_be_sent(void);
// The practice's line for the result screen ("practice from 1:12 of a game of 2026-12-20").
void practice_line(char* out, int size);
// When a live game is kept (`how` GAME_*): kept in the history with its kind.
int keep_live_game(int how);
