// The game's clock: steps of play, and the "TIME UP" wait.
#include "puzzle/clock.h"

#include "puzzle/events.h"
#include "puzzle/game.h"
#include "puzzle/resolve.h"

void take_step_of_play(int left_before)
{
    if (boost_active == 1)
        boost_drain_step();
    play_frame++;
    note_clock_step(left_before, time_limit - play_frame);
}

int time_up_wait_over(void) { return time_is_up() && play_frame - time_limit > TIME_UP_WAIT; }

int time_up_confirmed(int z_pressed) { return time_up_wait_over() && z_pressed; }
