// Reading and writing the replay slot files: the 36000-byte input log, then the seed and the score.
#include "save/replay_file.h"

#include "puzzle/game.h"
#include "save/file_io.h"

#include <cstdio>
#include <cstring>

enum { SEED_OFFSET = INPUT_LOG_FRAMES, SCORE_OFFSET = INPUT_LOG_FRAMES + 4 };

static unsigned char replay_bytes[REPLAY_FILE_BYTES];  // one file's bytes on their way in or out

static void replay_file_name(int slot, char* name, int capacity)
{
    std::snprintf(name, static_cast<size_t>(capacity), "replay%d.dat", slot);
}

static bool valid_slot(int slot) { return slot >= 1 && slot <= 3; }

void write_replay_file(int slot)
{
    if (!valid_slot(slot))
        return;
    std::memcpy(replay_bytes, input_log, INPUT_LOG_FRAMES);
    put_le32(replay_bytes + SEED_OFFSET, game_seed);
    put_le32(replay_bytes + SCORE_OFFSET, score);
    char name[32];
    replay_file_name(slot, name, sizeof name);
    write_file_atomically(name, replay_bytes, REPLAY_FILE_BYTES);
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
    char name[32];
    replay_file_name(slot, name, sizeof name);
    read_replay_path(name);
}
