// The event bits of a frame and the clock's last-seconds tick.
#include "puzzle/events.h"

#include "puzzle/game.h"

int rule_events;
int event_chain;

void clear_rule_events(void)
{
    rule_events = 0;
    event_chain = 0;
}

// The time left falls by one a step or not at all (BOOST holds it; a clear raises it), so a
// step lands on a whole second exactly when the new value is a multiple of a second.
void note_clock_step(int left_before)
{
    int left = time_limit - play_frame;
    if (left < left_before && left > 0 && left <= TICKING_SECONDS * FRAMES_PER_CLOCK_SECOND &&
        left % FRAMES_PER_CLOCK_SECOND == 0)
        rule_events |= EVENT_CLOCK_TICK;
}
