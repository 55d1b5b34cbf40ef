// Whole-file reads and crash-safe whole-file writes for the game's binary files.
#pragma once

// A temporary file's name is the file's name and ".XXXXXX": this many bytes longer.
enum { TEMPORARY_NAME_EXTRA = 7 };

// Results of the opens and reads besides a descriptor or a count.
enum { FILE_CANNOT_OPEN = -1, FILE_NOT_REGULAR = -2 };

// Reads at most `capacity` bytes of the regular file `path` into `bytes` (links followed; opened
// without ever waiting, a pipe or device refused, the opened descriptor checked), and
// its real size into `size` (may be nullptr). Returns the count read, or FILE_CANNOT_OPEN or
// FILE_NOT_REGULAR.
int read_regular_file(const char* path, unsigned char* bytes, int capacity, long long* size);
// The same without the size.
int read_whole_file(const char* path, unsigned char* bytes, int capacity);

// The game's own saved files, in its save folder. A symbolic link there is followed, for reading
// and writing alike, only to a regular file of the user running the game; any other link is
// treated as a file that is not there and is never replaced.
//
// The save folder's read_whole_file, under that rule (a refused link
// reads as FILE_NOT_REGULAR).
int read_saved_file(const char* path, unsigned char* bytes, int capacity);
// For a reader that reads later or elsewhere (the outbox's sender): the file opened as
// read_regular_file opens it, under that rule; a descriptor, or FILE_*.
int open_saved_file(const char* path, long long* size);
// Writes `size` bytes to a temporary file beside the
// file (the link's target for a link), flushes it and renames it over the file, so an interrupted
// or failed write leaves the old file intact. The new file keeps the old one's mode and owner
// (0644 and the folder's owner when new). When the folder cannot take a temporary file but the
// file itself is writable, the file is rewritten in place instead. A file without write
// permission is left as it is. On failure, says why on stderr, once per file in a run. While
// saving is not allowed (below), writes nothing. Returns 0, or -1 when nothing was written.
int write_file_atomically(const char* path, const unsigned char* bytes, int size);
// For a folder that takes no new file (write_file_atomically), and for a writer whose file
// already holds the room its bytes need (the token over its reservation on a full disk): the
// regular file at `path` (never through a link) rewritten where it is. Returns 0 or -1.
int rewrite_file_in_place(const char* path, const unsigned char* bytes, int size);
// A new run may report each file that cannot be saved once again.
void forget_save_warnings(void);

// Set by the lock on the save folder: 0 while this copy may not write the game's files (no lock on its
// folder, or no folder at all), 1 once it may. While 0, write_file_atomically writes nothing and
// says nothing (the reason was said once), and every other writer of the save folder asks
// saving_allowed first. Tools and tests that never take the lock write as before.
void set_saving_allowed(int allowed);
int saving_allowed(void);

// For every folder of the game's files: mkdir with mode 0700. A folder root
// makes in another user's folder takes that folder's owner, as every file the game makes does,
// so the user can still use it. Returns 0 when the folder was made or already was one, else -1.
int make_private_folder(const char* path);

// Called at start-up, once the instance lock is held (so no other copy is writing): removes
// what a write cut short left in `folder` ("" for the working folder): regular files of this
// user named NAME.XXXXXX after one of the `count` names. Returns the count removed.
int remove_stale_temporaries(const char* folder, const char* const* names, int count);
// The same for a folder whose file names follow a rule: `owns` says whether NAME (the temporary
// file's name without its ".XXXXXX", `length` bytes, not terminated there) is one of the owner's.
typedef bool (*OwnsFileName)(const char* name, int length);
int remove_stale_temporaries_where(const char* folder, OwnsFileName owns);

// Little-endian 32-bit values.
int get_le32(const unsigned char* bytes);
void put_le32(unsigned char* bytes, int value);
