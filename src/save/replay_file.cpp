// Reading and writing the replay slot files: the 36000-byte input log, then the seed and the score.
#include "save/replay_file.h"

#include "puzzle/game.h"
#include "save/file_io.h"
#include "save/save_folder.h"

#include <cstdio>
#include <cstring>

enum { SEED_OFFSET = INPUT_LOG_FRAMES, SCORE_OFFSET = INPUT_LOG_FRAMES + 4 };

static unsigned char replay_bytes[REPLAY_FILE_BYTES];  // one file's bytes on their way in or out

// The slot's file in the save folder; -1 when the path does not fit.
static int replay_file_name(int slot, char* path, int capacity)
{
    char name[32];
    std::snprintf(name, sizeof name, "replay%d.dat", slot);
    return save_path(name, path, capacity);
}

static bool valid_slot(int slot) { return slot >= 1 && slot <= 3; }

void write_replay_file(int slot)
{
    if (!valid_slot(slot))
        return;
    std::memcpy(replay_bytes, input_log, INPUT_LOG_FRAMES);
    put_le32(replay_bytes + SEED_OFFSET, game_seed);
    put_le32(replay_bytes + SCORE_OFFSET, score);
    char path[SAVE_PATH_MAX];
    if (replay_file_name(slot, path, sizeof path) == 0)
        write_file_atomically(path, replay_bytes, REPLAY_FILE_BYTES);
}

int read_replay_path(const char* path)
{
    int count = read_whole_file(path, replay_bytes, REPLAY_FILE_BYTES);
    if (count < 0)
        return -1;
    // A short file gives the log as far as it goes and the values it holds whole.
    std::memcpy(input_log, replay_bytes, static_cast<size_t>(count < INPUT_LOG_FRAMES ? count : INPUT_LOG_FRAMES));
    if (count >= SEED_OFFSET + 4)
        game_seed = get_le32(replay_bytes + SEED_OFFSET);
    if (count >= SCORE_OFFSET + 4)
        score = get_le32(replay_bytes + SCORE_OFFSET);
    return count;
}

void read_replay_file(int slot)
{
    if (!valid_slot(slot))
        return;
    char path[SAVE_PATH_MAX];
    if (replay_file_name(slot, path, sizeof path) == 0)
        read_replay_path(path);
}
