// Shared by the tests of files and locks: a step run in a child process, with a time limit and,
// for root, as an ordinary user, so that a hang or a permission shows as a result, not a stuck test.
#pragma once

#include <csignal>
#include <cstdlib>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

// The user a test running as root plays as, so that file permissions apply to the game.
inline constexpr uid_t PLAYER_UID = 65534;
inline constexpr gid_t PLAYER_GID = 65534;
enum { CHILD_TIMED_OUT = -1, CHILD_KILLED = -2 };

// The ids a test gives the files it makes for the player: root's child runs as PLAYER_UID.
inline uid_t player_uid(void) { return geteuid() == 0 ? PLAYER_UID : geteuid(); }
inline gid_t player_gid(void) { return geteuid() == 0 ? PLAYER_GID : getegid(); }

// Runs `step` (returning an exit status, 0 for success) in a child process, as the player when
// `as_player` is set, and waits at most `seconds` for it. Returns its exit status,
// CHILD_TIMED_OUT (the child is killed) or CHILD_KILLED (a signal ended it; its number in `signal`).
template <typename Step>
int run_in_child(Step step, int seconds, bool as_player = false, int* signal = nullptr)
{
    pid_t pid = fork();
    if (pid == 0) {
        if (as_player && geteuid() == 0 && (setgid(PLAYER_GID) != 0 || setuid(PLAYER_UID) != 0))
            _exit(120);
        _exit(step());
    }
    if (pid < 0)
        return CHILD_KILLED;
    int status = 0;
    for (int waited_ms = 0; waited_ms < seconds * 1000; waited_ms += 10) {
        if (waitpid(pid, &status, WNOHANG) == pid) {
            if (WIFSIGNALED(status)) {
                if (signal)
                    *signal = WTERMSIG(status);
                return CHILD_KILLED;
            }
            return WEXITSTATUS(status);
        }
        struct timespec pause = {0, 10000000};
        nanosleep(&pause, nullptr);
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return CHILD_TIMED_OUT;
}
