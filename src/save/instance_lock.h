// The single-instance lock: one copy of the game at a time on a save folder.
#pragma once

// Results of take_instance_lock.
enum { LOCK_HELD = 0, LOCK_BUSY = -1, LOCK_UNAVAILABLE = 1 };

// Once the save folder is set and before the platform starts. Takes the
// lock on the save folder itself (an open descriptor of the folder, flock'ed: no file under it
// can be swapped, linked or owned by someone else to get round it) and, once it is held, lets
// the owners of the folder's files remove what saves cut short left there, and allows saving.
// Returns LOCK_HELD; LOCK_BUSY when another copy holds it (said on stderr: "already running,
// using FOLDER"), and the game must not run; LOCK_UNAVAILABLE when there is no save folder or
// it cannot be opened or locked: the game runs but saves nothing (said once on stderr; the
// result screen says it when a replay is not saved). A lock this process already holds is let
// go first.
int take_instance_lock(void);

// At the end, or when the platform cannot start: lets the lock go
// (the game writes nothing after it) and allows saving again. The system drops the lock anyway
// when the process ends, however it ends.
void release_instance_lock(void);
