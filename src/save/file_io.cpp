// Whole-file reads, crash-safe writes and little-endian numbers for the game's binary files.
#include "save/file_io.h"

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

enum { PATH_MAX_BYTES = 1024 };

int read_whole_file(const char* path, unsigned char* bytes, int capacity)
{
    FILE* file = std::fopen(path, "rb");
    if (!file)
        return -1;
    size_t count = std::fread(bytes, 1, static_cast<size_t>(capacity), file);
    std::fclose(file);
    return static_cast<int>(count);
}

static int write_all(int fd, const unsigned char* bytes, int size)
{
    while (size > 0) {
        ssize_t written = write(fd, bytes, static_cast<size_t>(size));
        if (written < 0)
            return -1;
        bytes += written;
        size -= static_cast<int>(written);
    }
    return 0;
}

// The folder part of `path` ("." for a bare name), for syncing the rename to disk.
static void folder_of(const char* path, char* folder, int capacity)
{
    const char* slash = std::strrchr(path, '/');
    if (!slash) {
        std::snprintf(folder, static_cast<size_t>(capacity), ".");
        return;
    }
    int length = static_cast<int>(slash - path);
    std::snprintf(folder, static_cast<size_t>(capacity), "%.*s", length == 0 ? 1 : length, path);
}

static void sync_folder(const char* path)
{
    char folder[PATH_MAX_BYTES];
    folder_of(path, folder, sizeof folder);
    int fd = open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    fsync(fd);
    close(fd);
}

// A new file beside the old one takes the bytes first; only a complete, flushed copy replaces
// the old file, so a crash, a full disk or a read-only folder never leaves a torn file.
int write_file_atomically(const char* path, const unsigned char* bytes, int size)
{
    // A rename needs only the folder's permission; a file its owner made read-only stays as it is.
    if (access(path, F_OK) == 0 && access(path, W_OK) != 0)
        return -1;
    char temporary[PATH_MAX_BYTES];
    if (std::snprintf(temporary, sizeof temporary, "%s.XXXXXX", path) >= static_cast<int>(sizeof temporary))
        return -1;
    int fd = mkostemp(temporary, O_CLOEXEC);
    if (fd < 0)
        return -1;
    bool ok = write_all(fd, bytes, size) == 0 && fsync(fd) == 0;
    fchmod(fd, 0644);
    ok = close(fd) == 0 && ok;
    if (!ok || std::rename(temporary, path) != 0) {
        unlink(temporary);
        return -1;
    }
    sync_folder(path);
    return 0;
}

int get_le32(const unsigned char* bytes)
{
    unsigned value = static_cast<unsigned>(bytes[0]) | static_cast<unsigned>(bytes[1]) << 8 |
                     static_cast<unsigned>(bytes[2]) << 16 | static_cast<unsigned>(bytes[3]) << 24;
    return static_cast<int>(value);
}

void put_le32(unsigned char* bytes, int value)
{
    unsigned bits = static_cast<unsigned>(value);
    for (int i = 0; i < 4; i++)
        bytes[i] = static_cast<unsigned char>(bits >> (8 * i));
}
