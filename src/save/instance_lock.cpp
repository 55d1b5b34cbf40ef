// The single-instance lock on the save folder, and clearing what interrupted saves left there.
#include "save/instance_lock.h"

#include "save/file_io.h"
#include "save/replay_file.h"
#include "save/save_folder.h"
#include "save/score_file.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

static int lock_fd = -1;  // the open lock file while the lock is held; owned here

// The save folder as the player would look for it: absolute where it can be resolved.
static void describe_folder(char* out, int size)
{
    const char* folder = save_folder()[0] ? save_folder() : ".";
    char resolved[PATH_MAX];
    std::snprintf(out, static_cast<size_t>(size), "%s", realpath(folder, resolved) ? resolved : folder);
}

static int report_unlocked(const char* why)
{
    char folder[PATH_MAX];
    describe_folder(folder, sizeof folder);
    std::fprintf(stderr, "vireel: cannot lock %s/%s (%s); running without the single-copy lock\n", folder,
                 LOCK_FILE_NAME, why);
    return LOCK_UNAVAILABLE;
}

// Every file the game saves, each of which a cut-short save may have left a temporary copy of.
static void remove_stale_save_temporaries(void)
{
    char replay_names[REPLAY_SLOTS][REPLAY_NAME_BYTES];
    const char* names[REPLAY_SLOTS + 1] = {SCORE_FILE_NAME};
    for (int slot = 1; slot <= REPLAY_SLOTS; slot++) {
        replay_file_name(slot, replay_names[slot - 1], REPLAY_NAME_BYTES);
        names[slot] = replay_names[slot - 1];
    }
    remove_stale_temporaries(save_folder(), names, REPLAY_SLOTS + 1);
}

// O_NOFOLLOW and the owner check keep the lock ours: a link or someone else's file under the
// lock's name could otherwise stop the game from starting, or let two copies run.
int take_instance_lock(void)
{
    release_instance_lock();
    char path[SAVE_PATH_MAX];
    if (save_path(LOCK_FILE_NAME, path, sizeof path) != 0)
        return report_unlocked("the path is too long");
    int fd = open(path, O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd < 0)
        return report_unlocked(errno == ELOOP ? "it is a symbolic link" : std::strerror(errno));
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != geteuid()) {
        close(fd);
        return report_unlocked("it is not a file of yours");
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        int error = errno;
        close(fd);
        if (error != EWOULDBLOCK)
            return report_unlocked(std::strerror(error));
        char folder[PATH_MAX];
        describe_folder(folder, sizeof folder);
        std::fprintf(stderr, "vireel: already running, using %s\n", folder);
        return LOCK_BUSY;
    }
    lock_fd = fd;
    remove_stale_save_temporaries();
    return LOCK_HELD;
}

void release_instance_lock(void)
{
    if (lock_fd >= 0)
        close(lock_fd);
    lock_fd = -1;
}
