// Whole-file reads and crash-safe whole-file writes for the game's binary files.
#pragma once

// Reads at most `capacity` bytes of the file into `bytes`. Returns the count read, or -1 when
// the file cannot be opened.
int read_whole_file(const char* path, unsigned char* bytes, int capacity);
// Writes `size` bytes to a temporary file in the same folder, flushes it to disk and renames it
// over `path`, so an interrupted or failed write leaves the old file intact. Returns 0 or -1.
int write_file_atomically(const char* path, const unsigned char* bytes, int size);

// Little-endian 32-bit values.
int get_le32(const unsigned char* bytes);
void put_le32(unsigned char* bytes, int value);
