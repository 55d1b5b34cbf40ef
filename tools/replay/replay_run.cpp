// Loading a replay file for the replay tool and starting its playback; the checks of a sane game.
#include "replay/replay_run.h"

#include "puzzle/controls.h"
#include "puzzle/game.h"
#include "puzzle/playback.h"
#include "save/file_io.h"
#include "save/replay_file.h"

#include <cstring>

int replay_frame_cap = PLAYBACK_FRAME_CAP;

int load_replay(const char* path, ReplayFile* file, const char** why)
{
    std::memset(file, 0, sizeof *file);
    std::memset(input_log, 0, sizeof input_log);
    game_seed = 0;
    score = 0;
    // A folder, a pipe or a device would read as an empty or endless file, or not at all; none
    // is a replay. The check is on the opened file, so a pipe swapped in late is caught too.
    file->bytes = read_replay_path(path, &file->size);
    if (file->bytes < 0) {
        *why = file->bytes == FILE_NOT_REGULAR ? "not a regular file" : "cannot open";
        return -1;
    }
    file->has_seed = file->bytes >= REPLAY_SEED_OFFSET + 4;
    file->has_score = file->bytes >= REPLAY_SCORE_OFFSET + 4;
    file->seed = game_seed;
    file->stored_score = score;
    start_playback(input_log, game_seed);
    return 0;
}

const char* broken_game_invariant(void)
{
    for (int c = 0; c < BOARD_COLUMNS; c++)
        for (int r = 0; r < BOARD_ROWS; r++)
            if (board[c][r].color < COLOR_EMPTY || board[c][r].color > TOP_COLOR)
                return "a board colour outside -1..8";
    if (cursor_col < CURSOR_MIN || cursor_col > CURSOR_MAX_COL)
        return "cursor_col outside 1..5";
    if (cursor_row < CURSOR_MIN || cursor_row > CURSOR_MAX_ROW)
        return "cursor_row outside 1..11";
    return nullptr;
}

int log_entries_with_presses(int* last_entry)
{
    int count = 0;
    *last_entry = -1;
    for (int n = 0; n < INPUT_LOG_FRAMES; n++) {
        if (input_log[n] & LOG_KEYS) {
            count++;
            *last_entry = n;
        }
    }
    return count;
}
