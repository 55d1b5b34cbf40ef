// Reading and writing "save_data.dat": four little-endian ints, best score then the three slot scores.
#include "save/score_file.h"

#include "save/file_io.h"
#include "save/save_folder.h"

int hi_score;
int replay_scores[REPLAY_SLOTS];

// The four values in file order.
static int* const score_file_values[SCORE_FILE_BYTES / 4] = {
    &hi_score, &replay_scores[0], &replay_scores[1], &replay_scores[2],
};

int read_save_data(void)
{
    unsigned char bytes[SCORE_FILE_BYTES];
    char path[SAVE_PATH_MAX];
    if (save_path(SCORE_FILE_NAME, path, sizeof path) != 0)
        return -1;
    int count = read_saved_file(path, bytes, SCORE_FILE_BYTES);
    // A short file gives the values it holds whole; the others keep what they were.
    for (int i = 0; (i + 1) * 4 <= count; i++)
        *score_file_values[i] = get_le32(bytes + 4 * i);
    return count;
}

int write_save_data(void)
{
    unsigned char bytes[SCORE_FILE_BYTES];
    for (int i = 0; i < SCORE_FILE_BYTES / 4; i++)
        put_le32(bytes + 4 * i, *score_file_values[i]);
    char path[SAVE_PATH_MAX];
    if (save_path(SCORE_FILE_NAME, path, sizeof path) != 0)
        return -1;
    return write_file_atomically(path, bytes, SCORE_FILE_BYTES);
}
