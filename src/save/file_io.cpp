// Whole-file reads, crash-safe writes and little-endian numbers for the game's binary files.
#include "save/file_io.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// A temporary file is the file's name, a dot and mkstemp's six letters or digits.
static const char TEMPORARY_SUFFIX[] = ".XXXXXX";
enum { TEMPORARY_LETTERS = 6 };
static_assert(sizeof TEMPORARY_SUFFIX - 1 == TEMPORARY_NAME_EXTRA);
static const mode_t NEW_FILE_MODE = 0644, PERMISSION_BITS = 0777;
enum { PATH_BYTES = PATH_MAX + sizeof TEMPORARY_SUFFIX, WARNED_FILES_MAX = 16 };

// Files that could not be saved and have been reported in this run (hashes of their paths).
static unsigned warned_files[WARNED_FILES_MAX];
static int warned_count;
static int writes_allowed = 1;  // set by the instance lock; tools and tests never take it

// Opens `path` for reading without ever waiting on it (a named pipe or a device would block the
// caller), and accepts only a regular file. Returns a descriptor that blocks as usual, with the
// file's size in `size` (may be nullptr); FILE_NOT_REGULAR for a folder, pipe or device;
// FILE_CANNOT_OPEN when it is missing or unreadable. The check is made on the opened descriptor,
// so nothing swapped in under the name afterwards is read.
static int open_regular_file(const char* path, long long* size)
{
    // Opening a pipe for reading waits for a writer, and a device may wait too; without
    // O_NONBLOCK the open itself would hang before the descriptor could be checked.
    int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return FILE_CANNOT_OPEN;
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        return FILE_NOT_REGULAR;
    }
    int flags = fcntl(fd, F_GETFL);
    if (flags >= 0)
        fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    if (size)
        *size = static_cast<long long>(info.st_size);
    return fd;
}

static int read_from(int fd, unsigned char* bytes, int capacity)
{
    int count = 0;
    while (count < capacity) {
        ssize_t got = read(fd, bytes + count, static_cast<size_t>(capacity - count));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        count += static_cast<int>(got);
    }
    close(fd);
    return count;
}

int read_regular_file(const char* path, unsigned char* bytes, int capacity, long long* size)
{
    int fd = open_regular_file(path, size);
    return fd < 0 ? fd : read_from(fd, bytes, capacity);
}

int read_whole_file(const char* path, unsigned char* bytes, int capacity)
{
    return read_regular_file(path, bytes, capacity, nullptr);
}

// The file a saved file's name stands for, in `target`: the name itself, or the final target of a
// link when that is a regular file of this user. Returns 0, or -1 with `why` set for any other link.
static int saved_file_target(const char* path, char* target, const char** why)
{
    struct stat entry;
    if (lstat(path, &entry) != 0 || !S_ISLNK(entry.st_mode)) {
        if (std::snprintf(target, PATH_BYTES, "%s", path) >= PATH_MAX) {
            *why = "the path is too long";
            return -1;
        }
        return 0;
    }
    struct stat file;
    if (!realpath(path, target) || stat(target, &file) != 0) {
        *why = "it is a link to nothing";
        return -1;
    }
    if (!S_ISREG(file.st_mode) || file.st_uid != geteuid()) {
        *why = "it is a link to something other than a file of yours";
        return -1;
    }
    return 0;
}

int open_saved_file(const char* path, long long* size)
{
    char target[PATH_BYTES];
    const char* why = "";
    if (saved_file_target(path, target, &why) != 0)
        return FILE_NOT_REGULAR;
    return open_regular_file(target, size);
}

int read_saved_file(const char* path, unsigned char* bytes, int capacity)
{
    int fd = open_saved_file(path, nullptr);
    return fd < 0 ? fd : read_from(fd, bytes, capacity);
}

static int write_all(int fd, const unsigned char* bytes, int size)
{
    while (size > 0) {
        ssize_t written = write(fd, bytes, static_cast<size_t>(size));
        if (written < 0 && errno == EINTR)
            continue;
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
    char folder[PATH_BYTES];
    folder_of(path, folder, sizeof folder);
    int fd = open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    fsync(fd);
    close(fd);
}

// A file its owner made read-only stays as it is, even though a rename needs only the folder's
// permission. Root passes every access check, so for root the mode bits alone decide.
static bool may_replace(const struct stat& file, const char* path)
{
    if (geteuid() == 0)
        return (file.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0;
    return faccessat(AT_FDCWD, path, W_OK, AT_EACCESS) == 0;
}

// Only root may give a file away: a copy that root writes for a user stays the user's.
static void keep_owner(int fd, const struct stat& old)
{
    if (geteuid() != 0)
        return;
    int ignored = fchown(fd, old.st_uid, old.st_gid);  // a copy left root's is still a saved file
    (void)ignored;
}

static bool is_folder(const char* path)
{
    struct stat info;
    return stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

// The owner a new file or folder at `path` takes: its folder's, so that root running the game on
// a user's folder leaves nothing there the user cannot replace. Returns 0 with `owner` set, or -1.
static int folder_owner(const char* path, struct stat* owner)
{
    char folder[PATH_BYTES];
    folder_of(path, folder, sizeof folder);
    return stat(folder, owner) == 0 ? 0 : -1;
}

int make_private_folder(const char* path)
{
    if (mkdir(path, 0700) != 0) {
        if (errno != EEXIST)
            return -1;
        if (is_folder(path))
            return 0;
        errno = ENOTDIR;  // something else has the folder's name
        return -1;
    }
    struct stat owner;
    if (geteuid() == 0 && folder_owner(path, &owner) == 0) {
        int ignored = chown(path, owner.st_uid, owner.st_gid);  // a folder left root's still holds files
        (void)ignored;
    }
    return 0;
}

// Results of replace_through_temporary.
enum { REPLACED = 0, WRITE_FAILED = -1, NO_TEMPORARY = -2 };

// A new file beside the old one takes the bytes first; only a complete, flushed copy replaces
// the old file, so a crash or a full disk never leaves a torn file. `old` is the file replaced
// (nullptr when there is none): the copy takes its mode and, where allowed, its owner.
static int replace_through_temporary(const char* path, const unsigned char* bytes, int size, const struct stat* old)
{
    char temporary[PATH_BYTES];
    if (std::snprintf(temporary, sizeof temporary, "%s%s", path, TEMPORARY_SUFFIX) >= static_cast<int>(sizeof temporary))
        return NO_TEMPORARY;
    int fd = mkostemp(temporary, O_CLOEXEC);
    if (fd < 0)
        return NO_TEMPORARY;
    struct stat folder;
    if (!old && geteuid() == 0 && folder_owner(path, &folder) == 0)
        old = &folder;  // a new file takes its folder's owner, and the mode of a new file
    int error = 0;
    mode_t mode = old && S_ISREG(old->st_mode) ? old->st_mode & PERMISSION_BITS : NEW_FILE_MODE;
    if (write_all(fd, bytes, size) != 0 || fsync(fd) != 0 || fchmod(fd, mode) != 0)
        error = errno;
    if (old)
        keep_owner(fd, *old);
    if (close(fd) != 0 && error == 0)
        error = errno;
    if (error == 0 && std::rename(temporary, path) != 0)
        error = errno;
    if (error != 0) {
        unlink(temporary);
        errno = error;
        return WRITE_FAILED;
    }
    sync_folder(path);
    return REPLACED;
}

// The fallback for a folder that takes no new file: the old file is rewritten where it is.
// A crash in the middle could tear it, which is still better than never saving at all.
int rewrite_file_in_place(const char* path, const unsigned char* bytes, int size)
{
    int fd = open(path, O_WRONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat info;
    bool ok = fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && write_all(fd, bytes, size) == 0 &&
              ftruncate(fd, size) == 0 && fsync(fd) == 0;
    int error = errno;
    ok = close(fd) == 0 && ok;
    errno = error;
    return ok ? 0 : -1;
}

// FNV-1a: telling the few saved files apart needs no more.
static unsigned path_hash(const char* path)
{
    unsigned hash = 2166136261u;
    for (const unsigned char* c = reinterpret_cast<const unsigned char*>(path); *c; c++)
        hash = (hash ^ *c) * 16777619u;
    return hash;
}

static void warn_not_saved(const char* path, const char* why)
{
    unsigned hash = path_hash(path);
    for (int i = 0; i < warned_count; i++)
        if (warned_files[i] == hash)
            return;
    if (warned_count < WARNED_FILES_MAX)
        warned_files[warned_count++] = hash;
    std::fprintf(stderr, "vireel: cannot save %s: %s\n", path, why);
}

void forget_save_warnings(void) { warned_count = 0; }

void set_saving_allowed(int allowed) { writes_allowed = allowed; }

int saving_allowed(void) { return writes_allowed; }

// Everything that stops a save before any byte is written: the name, what it stands for and
// its permissions. `old` is set to the existing file's state, and `exists` says whether there is one.
static int check_saved_file(const char* path, char* target, struct stat* old, bool* exists)
{
    const char* why = "";
    if (saved_file_target(path, target, &why) != 0) {
        warn_not_saved(path, why);
        return -1;
    }
    *exists = stat(target, old) == 0;
    if (*exists && !S_ISREG(old->st_mode)) {
        warn_not_saved(path, "it is not a regular file");
        return -1;
    }
    if (*exists && !may_replace(*old, target)) {
        warn_not_saved(path, "the file is read-only");
        return -1;
    }
    return 0;
}

int write_file_atomically(const char* path, const unsigned char* bytes, int size)
{
    if (!writes_allowed)
        return -1;
    char target[PATH_BYTES];
    struct stat old;
    bool exists = false;
    if (check_saved_file(path, target, &old, &exists) != 0)
        return -1;
    int result = replace_through_temporary(target, bytes, size, exists ? &old : nullptr);
    if (result == NO_TEMPORARY && exists)
        result = rewrite_file_in_place(target, bytes, size);
    if (result != REPLACED) {
        warn_not_saved(path, std::strerror(errno));
        return -1;
    }
    return 0;
}

// The length of NAME when `entry` is NAME.XXXXXX, XXXXXX being six letters or digits as mkstemp
// makes them; -1 for any other name.
static int temporary_base_length(const char* entry)
{
    int length = static_cast<int>(std::strlen(entry)) - TEMPORARY_LETTERS - 1;
    if (length <= 0 || entry[length] != '.')
        return -1;
    for (const char* c = entry + length + 1; *c; c++)
        if (!((*c >= '0' && *c <= '9') || (*c >= 'A' && *c <= 'Z') || (*c >= 'a' && *c <= 'z')))
            return -1;
    return length;
}

// Removes the regular files of this user in `folder` whose names are NAME.XXXXXX with `owns(NAME)`.
template <typename Owns>
static int remove_temporaries(const char* folder, Owns owns)
{
    int folder_fd = open(folder[0] ? folder : ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder_fd < 0)
        return 0;
    DIR* listing = fdopendir(folder_fd);
    if (!listing) {
        close(folder_fd);
        return 0;
    }
    int removed = 0;
    while (const dirent* entry = readdir(listing)) {
        struct stat info;
        int length = temporary_base_length(entry->d_name);
        if (length < 0 || !owns(entry->d_name, length) ||
            fstatat(folder_fd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (S_ISREG(info.st_mode) && info.st_uid == geteuid() && unlinkat(folder_fd, entry->d_name, 0) == 0)
            removed++;
    }
    closedir(listing);
    return removed;
}

int remove_stale_temporaries(const char* folder, const char* const* names, int count)
{
    return remove_temporaries(folder, [names, count](const char* name, int length) {
        for (int n = 0; n < count; n++)
            if (std::strlen(names[n]) == static_cast<size_t>(length) && std::strncmp(name, names[n], length) == 0)
                return true;
        return false;
    });
}

int remove_stale_temporaries_where(const char* folder, OwnsFileName owns) { return remove_temporaries(folder, owns); }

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
