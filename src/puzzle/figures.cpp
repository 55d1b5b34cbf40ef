// The figures of a whole game, read off the state between the frames of its playback.
#include "puzzle/figures.h"

#include "puzzle/clock.h"
#include "puzzle/controls.h"
#include "puzzle/game.h"
#include "puzzle/playback.h"

#include <cstring>

void start_figure_count(FigureCount* count)
{
    std::memset(count, 0, sizeof *count);
    count->was_combo = combo;
    count->was_boost = boost_active;
    count->was_counting = countdown > 0;
}

// Each frame is compared with the state after the one before it.
void count_frame_figures(FigureCount* m, int keys)
{
    GameFigures* figures = &m->figures;
    figures->turns += (keys & LOG_Z) != 0;
    figures->turns += (keys & LOG_X) != 0;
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
}

// The count and the caller's own callback, which play_to_end calls after each frame in turn.
namespace {
struct Measuring {
    FigureCount count;
    void (*also_each_frame)(int frame, void* context);
    void* also_context;
};
}  // namespace

static void note_frame(int frame, void* context)
{
    Measuring* m = static_cast<Measuring*>(context);
    count_frame_figures(&m->count, playback_keys);
    if (m->also_each_frame)
        m->also_each_frame(frame, m->also_context);
}

int measure_playback(GameFigures* figures, int frame_cap, void (*also_each_frame)(int frame, void* context),
                     void* context)
{
    restart_playback();
    Measuring m;
    start_figure_count(&m.count);
    m.also_each_frame = also_each_frame;
    m.also_context = context;
    int frames = play_to_end(frame_cap, note_frame, &m);
    *figures = m.count.figures;
    if (frames < 0)
        figures->score = 0;
    return frames;
}
