// What the rule steps did in a frame, as bits for the layer above (its sounds); the rules never read them.
#pragma once

#include "puzzle/game.h"

enum {
    EVENT_MOVE = 0x001,        // the cursor moved
    EVENT_TURN_CW = 0x002,     // four pieces turned clockwise
    EVENT_TURN_CCW = 0x004,    // four pieces turned counter-clockwise
    EVENT_LANDED = 0x008,      // falling pieces came to rest: the board is full again
    EVENT_CLEAR = 0x010,       // groups cleared; event_chain is the chain length, 1 for the first
    EVENT_BOOST_START = 0x020, // the gauge was full and BOOST began
    EVENT_BOOST_END = 0x040,   // BOOST ran out
    EVENT_CLOCK_TICK = 0x080,  // the clock reached a whole second of the last ten
    EVENT_TIME_UP = 0x100,     // time is up ("TIME UP" shows from this frame)
    EVENT_COUNTDOWN = 0x200,   // the countdown shows its next number
    EVENT_START = 0x400,       // the countdown's last frame: play starts with the next one
};
enum { TICKING_SECONDS = 10 };

extern int rule_events;  // EVENT_* bits of the last game frame; set by its rule steps
extern int event_chain;  // with EVENT_CLEAR: the chain length of the clear

// First in every game frame: a frame reports only what happened in it.
void clear_rule_events(void);
// After a step of play, with the time left (time_limit - play_frame)
// before and after it: notes a tick when it fell onto one of the last ten whole seconds. It falls
// by one a step or not at all (BOOST holds it; a clear raises it), so landing on a multiple of
// a second is crossing it.
inline void note_clock_step(int left_before, int left)
{
    if (left < left_before && left > 0 && left <= TICKING_SECONDS * FRAMES_PER_SECOND &&
        left % FRAMES_PER_SECOND == 0)
        rule_events |= EVENT_CLOCK_TICK;
}
