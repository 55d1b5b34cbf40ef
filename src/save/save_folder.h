// The folder the game keeps its files in (scores, replay slots, and whatever else it saves).
#pragma once

// SAVE_NAME_MAX: the longest name any owner puts in the folder (history/NAME.dat.XXXXXX the
// longest), so that every file of a folder that was accepted fits in SAVE_PATH_MAX.
enum { SAVE_PATH_MAX = 4096, SAVE_NAME_MAX = 72 };

// At start-up, before any file is read: the folder for every saved file.
// An empty string means the working folder, where names stay bare ("save_data.dat"); nullptr
// means none at all (nothing is read or kept). Returns 0, or -1 when the folder's path is too
// long for the files in it: there is then no folder, and the caller says so.
int set_save_folder(const char* folder);
// The folder set last ("" for the working folder, and when there is none). Read by whoever names
// a file in it.
const char* save_folder(void);
// 0 when there is no save folder (set_save_folder(nullptr), or a path too long).
int has_save_folder(void);
// `name` inside the save folder, written into out[0..size-1].
// Returns 0, or -1 when it does not fit or there is no folder (out is then empty).
int save_path(const char* name, char* out, int size);
