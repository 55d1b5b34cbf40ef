// The folder the game keeps its files in (scores, replay slots, and whatever else it saves).
#pragma once

enum { SAVE_PATH_MAX = 4096 };

// Called by the shell at start-up, before any file is read: the folder for every saved file.
// An empty string or nullptr means the working folder, where names stay bare ("save_data.dat").
void set_save_folder(const char* folder);
// The folder set last ("" for the working folder). Read by whoever names a file in it.
const char* save_folder(void);
// Called by the file owners: `name` inside the save folder, written into out[0..size-1].
// Returns 0, or -1 when it does not fit (out is then empty).
int save_path(const char* name, char* out, int size);
