// The clear animation that stands in for the controls, and the end of time.
#pragma once

enum { TIME_UP_WAIT = 120 };

// Called by the game frame while clear_wait > 0, after the field is drawn; the frame then
// lowers clear_wait. Draws the breaking pieces, empties `breaking` at 10, drains BOOST,
// advances play_frame.
void clear_animation(void);
// Called last in every game frame after the countdown: "TIME UP", then Z to the result
// screen (live) or the replay selection (playback) once the wait is over.
void time_up_check(void);
