// The single-instance lock: one copy of the game at a time on a save folder.
#pragma once

// The lock file, in the save folder. It stays there between runs; only the lock on it counts.
inline constexpr char LOCK_FILE_NAME[] = "vireel.lock";

// Results of take_instance_lock.
enum { LOCK_HELD = 0, LOCK_BUSY = -1, LOCK_UNAVAILABLE = 1 };

// Called by game_start once the save folder is set and before the platform starts. Takes the
// lock on LOCK_FILE_NAME in the save folder (made when missing) and, once it is held, removes the
// temporary files that a save cut short left there. Returns LOCK_HELD; LOCK_BUSY when another
// copy holds it (said on stderr: "already running, using FOLDER"), and the game must not run;
// LOCK_UNAVAILABLE when the lock cannot be taken for another reason (a read-only folder, or a
// link, folder or another user's file under its name), said on stderr: the game runs unlocked.
// A lock this process already holds is let go first.
int take_instance_lock(void);

// Called by game_shutdown, and by game_start when the platform cannot start: lets the lock go.
// The system drops it anyway when the process ends, however it ends.
void release_instance_lock(void);
