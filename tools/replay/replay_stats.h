// `vireel-replay stats`: a summary of many games, from loose replay files and history folders.
#pragma once

#include <cstdio>

enum { STATS_TEXT = 0, STATS_JSON = 1 };

// Re-enacts every replay file named, and every *.dat file
// of every folder named (a history folder's index is read, never written), then prints games,
// best, mean and median score, largest chain, BOOSTs per game, clears and turns per minute and a
// histogram of scores on `out`, as text or one JSON object. Files that are not replays (wrong size,
// endless) are counted as unreadable with a line on `err`. A folder is walked one file at a time,
// however many it holds. Returns REPLAY_EXIT_USAGE when a path cannot be read at all or no
// file read was a replay, else REPLAY_EXIT_OK.
int replay_stats(const char* const* paths, int count, int format, FILE* out, FILE* err);
