// The playback: the replay it was given, dealt and re-enacted frame by frame, drawn or not.
#include "puzzle/playback.h"

#include "puzzle/controls.h"
#include "puzzle/game.h"

#include <cstring>

int playback_keys;
unsigned char playback_acted[INPUT_LOG_FRAMES];

static unsigned char playback_log[INPUT_LOG_FRAMES];  // the replay's log as it was given
static int playback_seed;

void start_playback(const unsigned char* log, int seed)
{
    if (log != playback_log)
        std::memcpy(playback_log, log, sizeof playback_log);
    playback_seed = seed;
    restart_playback();
}

void restart_playback(void)
{
    new_playback_game(playback_seed);
    playback_keys = 0;
    std::memset(playback_acted, 0, sizeof playback_acted);
}

static int log_controls(int /*presses*/)
{
    int step = play_frame;  // the entry replay_controls decodes
    playback_keys = replay_controls(playback_log);
    if (step >= 0 && step < INPUT_LOG_FRAMES)
        playback_acted[step] |= static_cast<unsigned char>(replay_bits_acted);
    return playback_keys;
}

int playback_step(int escape, int z, FrameDrawer draw)
{
    playback_keys = 0;
    return game_frame(FrameInput{0, escape, z}, log_controls, draw);
}

int play_to_end(int frame_cap, void (*each_frame)(int frame, void* context), void* context)
{
    for (int frame = 1; frame <= frame_cap; frame++) {
        int ended = playback_step(0, 1, nullptr) == FRAME_ENDS;
        if (each_frame)
            each_frame(frame, context);
        if (ended)
            return frame;
    }
    return -1;
}

void take_over_playback(void)
{
    std::memset(input_log, 0, sizeof input_log);
    int taken = play_frame < 0 ? 0 : play_frame < INPUT_LOG_FRAMES ? play_frame : INPUT_LOG_FRAMES;
    std::memcpy(input_log, playback_log, static_cast<size_t>(taken));
    int performed = take_over_controls();
    if (taken < INPUT_LOG_FRAMES)
        input_log[taken] = static_cast<unsigned char>(playback_log[taken] & performed);
    game_seed = playback_seed;
}
