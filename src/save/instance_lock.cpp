// The single-instance lock on the save folder, and clearing what interrupted saves left there.
#include "save/instance_lock.h"

#include "save/file_io.h"
#include "save/history.h"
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
#include <unistd.h>

enum { REPLAY_NAME_BYTES = 32 };

static int lock_fd = -1;  // the open save folder while the lock is held; owned here

// The save folder as the player would look for it: absolute where it can be resolved.
static void describe_folder(char* out, int size)
{
    const char* folder = save_folder()[0] ? save_folder() : ".";
    char resolved[PATH_MAX];
    std::snprintf(out, static_cast<size_t>(size), "%s", realpath(folder, resolved) ? resolved : folder);
}

// A copy that cannot lock its folder could undo another copy's saves with its own stale ones at
// its end, so it saves nothing at all.
static int report_unlocked(const char* why)
{
    char folder[PATH_MAX];
    describe_folder(folder, sizeof folder);
    std::fprintf(stderr, "vireel: cannot lock %s (%s); nothing will be saved in this run\n", folder, why);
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
    remove_stale_history_temporaries();
}

static int take_folder_lock(void)
{
    if (!has_save_folder())
        return LOCK_UNAVAILABLE;  // whoever took the folder away has said why
    int fd = open(save_folder()[0] ? save_folder() : ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return report_unlocked(std::strerror(errno));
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

int take_instance_lock(void)
{
    release_instance_lock();
    int result = take_folder_lock();
    set_saving_allowed(result == LOCK_HELD);
    return result;
}

void release_instance_lock(void)
{
    if (lock_fd >= 0)
        close(lock_fd);
    lock_fd = -1;
    set_saving_allowed(1);  // a process that is no longer the game (a tool, a test) writes as it likes
}
