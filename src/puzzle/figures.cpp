// The figures of a whole game, read off the state between the frames of its playback.
#include "puzzle/figures.h"

#include "puzzle/clear.h"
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

static void note_frame(int /*frame*/, void* context)
{
    count_frame_figures(static_cast<FigureCount*>(context), playback_keys);
}

int measure_playback(GameFigures* figures, int frame_cap)
{
    restart_playback();
    FigureCount count;
    start_figure_count(&count);
    int frames = play_to_end(frame_cap, note_frame, &count);
    *figures = count.figures;
    if (frames < 0)
        figures->score = 0;
    return frames;
}
