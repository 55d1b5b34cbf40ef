// The figures of a whole game, read off the state between the frames of its playback.
#include "puzzle/figures.h"

#include "puzzle/clear.h"
#include "puzzle/controls.h"
#include "puzzle/game.h"
#include "puzzle/playback.h"

#include <cstring>

// The figures so far and the state after the previous frame, which each frame is compared with.
namespace {
struct Measuring {
    GameFigures* figures;
    int was_combo, was_boost, was_counting;
    bool time_ran_out;
    void (*also_each_frame)(int frame, void* context);
    void* also_context;
};
}  // namespace

static void note_frame(int frame, void* context)
{
    Measuring* m = static_cast<Measuring*>(context);
    GameFigures* figures = m->figures;
    figures->turns += (playback_keys & LOG_Z) != 0;
    figures->turns += (playback_keys & LOG_X) != 0;
    figures->clears += combo > m->was_combo;
    figures->boosts += boost_active == 1 && m->was_boost != 1;
    if (combo > figures->largest_chain)
        figures->largest_chain = combo;
    if (!m->was_counting && !m->time_ran_out)
        figures->play_frames++;
    m->time_ran_out = m->time_ran_out || (!m->was_counting && time_is_up());
    figures->score = score;
    m->was_combo = combo;
    m->was_boost = boost_active;
    m->was_counting = countdown > 0;
    if (m->also_each_frame)
        m->also_each_frame(frame, m->also_context);
}

int measure_playback(GameFigures* figures, int frame_cap, void (*also_each_frame)(int frame, void* context),
                     void* context)
{
    std::memset(figures, 0, sizeof *figures);
    restart_playback();
    Measuring m = {figures, combo, boost_active, countdown > 0, false, also_each_frame, context};
    int frames = play_to_end(frame_cap, note_frame, &m);
    if (frames < 0)
        figures->score = 0;
    return frames;
}
