// Inside the platform: opening the game's pictures and sounds without ever waiting on them.
#pragma once

#include <cstdio>

// For every loader of a picture or sound: opens `path` for reading without blocking (a
// named pipe or a device in a file's place would hold the open, and the game with it) and
// accepts only a regular file. Returns a stream that reads as usual, or nullptr for anything
// else, which the loaders treat as a missing file.
std::FILE* open_asset_file(const char* path);
