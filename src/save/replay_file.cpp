// Reading and writing replay files: the 36000-byte input log, then the seed and the score.
#include "save/replay_file.h"

#include "puzzle/events.h"
#include "puzzle/game.h"
#include "puzzle/playback.h"
#include "save/file_io.h"
#include "save/save_folder.h"
#include "save/score_file.h"

#include <cstdio>
#include <cstring>

static_assert(static_cast<int>(REPLAY_SEED_OFFSET) == static_cast<int>(INPUT_LOG_FRAMES), "the log fills the front of a replay file");

static unsigned char replay_bytes[REPLAY_FILE_BYTES];  // one file's bytes on their way in or out
static int slot_filled[REPLAY_SLOTS];                  // slot N holds a replay: slot_filled[N - 1]

static bool valid_slot(int slot) { return slot >= 1 && slot <= REPLAY_SLOTS; }

int replay_file_name(int slot, char* name, int size)
{
    if (!valid_slot(slot) || std::snprintf(name, static_cast<size_t>(size), "replay%d.dat", slot) >= size) {
        if (size > 0)
            name[0] = '\0';
        return -1;
    }
    return 0;
}

// The slot's file in the save folder; -1 for a bad slot or when the path does not fit.
static int replay_file_path(int slot, char* path, int capacity)
{
    char name[REPLAY_NAME_BYTES];
    if (replay_file_name(slot, name, sizeof name) != 0)
        return -1;
    return save_path(name, path, capacity);
}

void encode_replay(unsigned char* bytes)
{
    std::memcpy(bytes, input_log, INPUT_LOG_FRAMES);
    put_le32(bytes + REPLAY_SEED_OFFSET, game_seed);
    put_le32(bytes + REPLAY_SCORE_OFFSET, score);
}

void decode_replay(const unsigned char* bytes, int count)
{
    std::memcpy(input_log, bytes, static_cast<size_t>(count < INPUT_LOG_FRAMES ? count : INPUT_LOG_FRAMES));
    if (count >= REPLAY_SEED_OFFSET + 4)
        game_seed = get_le32(bytes + REPLAY_SEED_OFFSET);
    if (count >= REPLAY_SCORE_OFFSET + 4)
        score = get_le32(bytes + REPLAY_SCORE_OFFSET);
}

int write_replay_path(const char* path)
{
    encode_replay(replay_bytes);
    return write_file_atomically(path, replay_bytes, REPLAY_FILE_BYTES);
}

int write_replay_file(int slot)
{
    char path[SAVE_PATH_MAX];
    if (replay_file_path(slot, path, sizeof path) != 0 || write_replay_path(path) != 0)
        return -1;
    slot_filled[slot - 1] = 1;
    return 0;
}

int read_replay_path(const char* path, long long* size)
{
    int count = read_regular_file(path, replay_bytes, REPLAY_FILE_BYTES, size);
    if (count >= 0)
        decode_replay(replay_bytes, count);
    return count;
}

int read_replay_log(const char* path, const unsigned char** log, int* seed)
{
    int count = read_regular_file(path, replay_bytes, REPLAY_FILE_BYTES, nullptr);
    if (count < 0)
        return count;
    std::memset(replay_bytes + count, 0, static_cast<size_t>(REPLAY_FILE_BYTES - count));
    *log = replay_bytes;
    *seed = count >= REPLAY_SEED_OFFSET + 4 ? get_le32(replay_bytes + REPLAY_SEED_OFFSET) : 0;
    return count;
}

// A slot's file is one of the game's saved files: a link there is followed only to the player's own file.
// The slot's file read into replay_bytes: the count (at least 1), or -1 when there is none.
static int read_slot_bytes(int slot)
{
    char path[SAVE_PATH_MAX];
    if (replay_file_path(slot, path, sizeof path) != 0)
        return -1;
    int count = read_saved_file(path, replay_bytes, REPLAY_FILE_BYTES);
    slot_filled[slot - 1] = count > 0;
    return count > 0 ? count : -1;
}

int read_replay_file(int slot)
{
    int count = read_slot_bytes(slot);
    if (count > 0)
        decode_replay(replay_bytes, count);
    return count;
}

// What re-enacting the replay in replay_bytes (`count` of them) reaches.
static int reenacted_score(int count)
{
    std::memset(replay_bytes + count, 0, static_cast<size_t>(REPLAY_FILE_BYTES - count));
    start_playback(replay_bytes, get_le32(replay_bytes + REPLAY_SEED_OFFSET));
    play_to_end(PLAYBACK_FRAME_CAP, nullptr, nullptr);
    clear_rule_events();
    return score;
}

// A slot's score is its replay's, whatever the score file says (it may be missing, unreadable or
// older than the replay): the file's own stored score, or, when the two disagree, what re-enacting
// the file reaches if that is more. A better game is never taken for a worse one and replaced
// without a question.
static void take_slot_score(int slot, int count)
{
    int stored = count >= REPLAY_SCORE_OFFSET + 4 ? get_le32(replay_bytes + REPLAY_SCORE_OFFSET) : 0;
    if (stored == replay_scores[slot - 1])
        return;
    int reached = reenacted_score(count);
    replay_scores[slot - 1] = reached > stored ? reached : stored;
}

void check_replay_slots(void)
{
    for (int slot = 1; slot <= REPLAY_SLOTS; slot++) {
        int count = read_slot_bytes(slot);
        if (count > 0)
            take_slot_score(slot, count);
    }
}

int replay_slot_filled(int slot) { return valid_slot(slot) ? slot_filled[slot - 1] : 0; }
