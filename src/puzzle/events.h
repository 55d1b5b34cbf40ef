// What the rule steps did in a frame, as bits for the layer above (its sounds); the rules never read them.
#pragma once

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
enum { TICKING_SECONDS = 10, FRAMES_PER_CLOCK_SECOND = 60 };

extern int rule_events;  // EVENT_* bits of the last game frame; set by its rule steps
extern int event_chain;  // with EVENT_CLEAR: the chain length of the clear

// Called by the game frame first: a frame reports only what happened in it.
void clear_rule_events(void);
// Called by the rule steps after a step of play: notes a clock tick when the time left fell
// from `left_before` (time_limit - play_frame before the step) onto one of the last ten seconds.
void note_clock_step(int left_before);
