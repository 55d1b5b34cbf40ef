// The keys a playback frame performed and the figures of a whole game, read off the state between frames.
#include "puzzle/figures.h"

#include "puzzle/clear.h"
#include "puzzle/controls.h"
#include "puzzle/game.h"
#include "puzzle/playback.h"

#include <cstring>

static int log_entry(int step) { return step >= 0 && step < INPUT_LOG_FRAMES ? input_log[step] : 0; }

void watch_log(LogWatch* watch)
{
    watch->step = play_frame;
    watch->entries[0] = log_entry(play_frame);
    watch->entries[1] = log_entry(play_frame + 1);
}

int log_keys_performed(const LogWatch* watch)
{
    int advanced = play_frame - watch->step;
    if (advanced != 0 && advanced != 1)
        return 0;
    int before = watch->entries[advanced];
    return log_entry(play_frame) != before ? before & LOG_KEYS : 0;
}

int measure_loaded_replay(GameFigures* figures, int frame_cap)
{
    std::memset(figures, 0, sizeof *figures);
    start_playback();
    bool time_ran_out = false;
    for (int frame = 1; frame <= frame_cap; frame++) {
        int was_combo = combo, was_boost = boost_active, was_counting = countdown > 0;
        LogWatch watch;
        watch_log(&watch);
        int ended = playback_frame_to_end(nullptr);
        int turned = log_keys_performed(&watch);
        figures->turns += (turned & LOG_Z) != 0;
        figures->turns += (turned & LOG_X) != 0;
        figures->clears += combo > was_combo;
        figures->boosts += boost_active == 1 && was_boost != 1;
        if (combo > figures->largest_chain)
            figures->largest_chain = combo;
        if (!was_counting && !time_ran_out)
            figures->play_frames++;
        time_ran_out = time_ran_out || (!was_counting && time_is_up());
        if (ended) {
            figures->score = score;
            return frame;
        }
    }
    return -1;
}
