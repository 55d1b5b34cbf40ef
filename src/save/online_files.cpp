// The token file and the outbox folder of the online ranking, written through the game's crash-safe writer.
#include "save/online_files.h"

#include "save/file_io.h"
#include "save/replay_file.h"
#include "save/save_folder.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

static const char TOKEN_FILE_NAME[] = "online_token";
static const char OUTBOX_FOLDER_NAME[] = "outbox";
static const char OUTBOX_SUFFIX[] = ".dat";
enum { TOKEN_FILE_MODE = 0600 };
static const char TOKEN_RESERVED = '#';  // a reservation's token line is made of it: no token is
// "outbox/" NAME ".XXXXXX" fits among the save folder's names.
static_assert(sizeof OUTBOX_FOLDER_NAME + OUTBOX_NAME_MAX + TEMPORARY_NAME_EXTRA <= SAVE_NAME_MAX);

// Copies the line at text[0..] (ended by a line break or the end) into out; returns the bytes
// after it, or nullptr when it does not fit.
static const char* take_line(const char* text, char* out, int size)
{
    size_t length = std::strcspn(text, "\r\n");
    if (length >= static_cast<size_t>(size))
        return nullptr;
    std::memcpy(out, text, length);
    out[length] = '\0';
    text += length;
    return text + std::strspn(text, "\r\n");
}

int read_online_token(char* token, int token_size, char* name, int name_size)
{
    char path[SAVE_PATH_MAX];
    token[0] = '\0';
    name[0] = '\0';
    if (save_path(TOKEN_FILE_NAME, path, sizeof path) != 0)
        return -1;
    char text[ONLINE_TOKEN_MAX + ONLINE_TOKEN_NAME_MAX + 2];
    int count = read_saved_file(path, reinterpret_cast<unsigned char*>(text), sizeof text - 1);
    if (count <= 0)
        return -1;
    text[count] = '\0';
    const char* rest = take_line(text, token, token_size);
    if (!rest || !token[0] || token[0] == TOKEN_RESERVED || !take_line(rest, name, name_size)) {
        token[0] = '\0';
        name[0] = '\0';
        return -1;
    }
    return 0;
}

// The token file's bytes: the token, then the name on a line of its own. Returns the length, or -1.
static int token_text(const char* token, const char* name, char* text, int size)
{
    int length = std::snprintf(text, static_cast<size_t>(size), "%s\n%s\n", token, name);
    return length < 0 || length >= size ? -1 : length;
}

// Over a reservation, which holds the room, a token is written in place when a full disk takes no
// new file; a file this write made and could not fill is removed, so no empty token is left.
int write_online_token(const char* token, const char* name)
{
    char path[SAVE_PATH_MAX];
    char text[ONLINE_TOKEN_MAX + ONLINE_TOKEN_NAME_MAX + 2];
    int length = token_text(token, name, text, sizeof text);
    if (length < 0 || !saving_allowed() || save_path(TOKEN_FILE_NAME, path, sizeof path) != 0)
        return -1;
    // Made empty first with the private mode, which the atomic writer then keeps.
    int fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, TOKEN_FILE_MODE);
    bool made = fd >= 0;
    if (made)
        close(fd);
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text);
    if (write_file_atomically(path, bytes, length) == 0)
        return 0;
    struct stat file;
    // A read-only token file stays as it is, as every saved file does (root would write it anyway).
    if (!made && lstat(path, &file) == 0 && S_ISREG(file.st_mode) && (file.st_mode & S_IWUSR) &&
        file.st_size >= length && rewrite_file_in_place(path, bytes, length) == 0)
        return 0;
    if (made)
        unlink(path);
    return -1;
}

int reserve_online_token(const char* name)
{
    char room[ONLINE_TOKEN_MAX];
    std::memset(room, TOKEN_RESERVED, sizeof room - 1);
    room[sizeof room - 1] = '\0';
    return write_online_token(room, name);
}

static int outbox_path(const char* name, char* out, int size)
{
    char relative[SAVE_NAME_MAX];
    int length = std::snprintf(relative, sizeof relative, "%s%s%s", OUTBOX_FOLDER_NAME, name[0] ? "/" : "", name);
    if (length < 0 || length >= static_cast<int>(sizeof relative))
        return -1;
    return save_path(relative, out, size);
}

// Names are the time in seconds (12 digits, so they sort by time) and a count for games of one second.
enum { NAME_CLASH_TRIES = 9 };

// Places a game in the outbox under the first free name of this second: `place` makes the file at
// a path (returning 0, -1, or 1 when the name is taken after all), given `source`.
typedef int (*PlaceFile)(const char* path, const void* source, int size);

static int place_in_outbox(PlaceFile place, const void* source, int size, char* name, int name_size)
{
    name[0] = '\0';
    char folder[SAVE_PATH_MAX], path[SAVE_PATH_MAX];
    if (!saving_allowed() || outbox_path("", folder, sizeof folder) != 0 || make_private_folder(folder) != 0)
        return -1;
    long long now = static_cast<long long>(std::time(nullptr));
    for (int k = 0; k <= NAME_CLASH_TRIES; k++) {
        char candidate[OUTBOX_NAME_MAX];
        std::snprintf(candidate, sizeof candidate, "%012lld-%d%s", now, k, OUTBOX_SUFFIX);
        if (outbox_path(candidate, path, sizeof path) != 0)
            return -1;
        if (access(path, F_OK) == 0)
            continue;
        int placed = place(path, source, size);
        if (placed > 0)
            continue;
        if (placed < 0)
            return -1;
        std::snprintf(name, static_cast<size_t>(name_size), "%s", candidate);
        return 0;
    }
    return -1;
}

static int write_game(const char* path, const void* bytes, int size)
{
    return write_file_atomically(path, static_cast<const unsigned char*>(bytes), size);
}

// A file system without hard links (the browser's, FAT) gets a copy instead. In the browser its
// files are in memory, so the copy reads no disk.
static bool hard_links_refused(int error)
{
    return error == EMLINK || error == EPERM || error == EXDEV || error == ENOSYS || error == EOPNOTSUPP;
}

static unsigned char copied_game[REPLAY_FILE_BYTES + 1];  // one byte more: a longer file is no replay

static int copy_game(const char* path, const char* source)
{
    int count = read_saved_file(source, copied_game, sizeof copied_game);
    if (count < 0)
        return -1;
    return write_file_atomically(path, copied_game, count);
}

// A second name for the same file: nothing is read or copied, and the history may prune its own
// name while the outbox's stays until the game is answered for.
static int link_game(const char* path, const void* source, int)
{
    if (link(static_cast<const char*>(source), path) == 0)
        return 0;
    if (errno == EEXIST)
        return 1;
    return hard_links_refused(errno) ? copy_game(path, static_cast<const char*>(source)) : -1;
}

int outbox_put(const unsigned char* bytes, int size, char* name, int name_size)
{
    return place_in_outbox(write_game, bytes, size, name, name_size);
}

int outbox_link(const char* path, char* name, int name_size)
{
    return place_in_outbox(link_game, path, 0, name, name_size);
}

static bool outbox_file(const char* name)
{
    size_t length = std::strlen(name), suffix = sizeof OUTBOX_SUFFIX - 1;
    return name[0] != '.' && length > suffix && length < OUTBOX_NAME_MAX &&
           std::strcmp(name + length - suffix, OUTBOX_SUFFIX) == 0;
}

// The first outbox name that sorts after `after`. Returns 0, or -1 (name "") when there is none.
static int outbox_name_after(const char* folder, const char* after, char* name, int size)
{
    name[0] = '\0';
    DIR* dir = opendir(folder);
    if (!dir)
        return -1;
    while (const dirent* entry = readdir(dir)) {
        if (outbox_file(entry->d_name) && std::strcmp(entry->d_name, after) > 0 &&
            (name[0] == '\0' || std::strcmp(entry->d_name, name) < 0))
            std::snprintf(name, static_cast<size_t>(size), "%s", entry->d_name);
    }
    closedir(dir);
    return name[0] ? 0 : -1;
}

int outbox_open_oldest(const char* after, char* name, int size)
{
    char folder[SAVE_PATH_MAX], path[SAVE_PATH_MAX];
    if (outbox_path("", folder, sizeof folder) != 0 || outbox_name_after(folder, after, name, size) != 0)
        return OUTBOX_EMPTY;
    long long length = -1;
    int fd = outbox_path(name, path, sizeof path) == 0 ? open_saved_file(path, &length) : FILE_CANNOT_OPEN;
    if (fd >= 0 && length == REPLAY_FILE_BYTES)
        return fd;
    if (fd >= 0)
        close(fd);
    return OUTBOX_NOT_A_GAME;
}

int outbox_remove(const char* name)
{
    char path[SAVE_PATH_MAX];
    if (!saving_allowed() || outbox_path(name, path, sizeof path) != 0)
        return -1;
    return unlink(path);
}
