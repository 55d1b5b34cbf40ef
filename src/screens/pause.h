// The pause screen of a game or a playback, the Escape that leads there, and the way out of a game.
#pragma once

extern int pause_asking;  // 1 while the pause asks whether to quit to where the game came from
extern int paused_playback;  // 0 a live game paused, 1 a playback: where the pause returns to

// On a frame that pauses: the pause screen, over a live game (0) or a
// playback (1).
void enter_pause(int playback);

// The Escape of a game frame (a live game's, and each playback frame the theatre plays with the
// pass's keys): pressed now, or kept from an earlier frame of the game on
// which the rules could not pause (a countdown, falling or clearing pieces). Escape is not in
// the input log, so keeping it changes no replay.
int escape_for_frame(void);
// Called with the outcome (FRAME_*) of every frame that took escape_for_frame: a pause or the
// end of the game uses the kept Escape up.
void note_frame_outcome(int outcome);

// The pause scene's frame.
void pause_screen(void);
