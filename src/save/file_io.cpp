// Whole-file reads, crash-safe writes and little-endian numbers for the game's files.
#include "save/file_io.h"

// Stub until the files land.
int read_whole_file(const char*, unsigned char*, int) { return -1; }
int write_file_atomically(const char*, const unsigned char*, int) { return -1; }
int get_le32(const unsigned char*) { return 0; }
void put_le32(unsigned char*, int) {}
