// Reading and writing the replay slot files.
#include "save/replay_file.h"

// Stub until the files land.
void write_replay_file(int) {}
void read_replay_file(int) {}
int read_replay_path(const char*) { return -1; }
