// Help for a newcomer over a live game, off unless the player sets it: what a clear earned
// floating up from it ("+40", "+1 s"), the chain beside the field, the clock flashing red in
// its last ten seconds. Off, the game's frame is exactly as it always was.
#pragma once

extern int newcomer_help_on;  // the shell keeps it as the settings have it

// After each frame of a live game is drawn: notes what the frame earned and
// draws the help on top. A new game (its countdown just begun) starts afresh.
void newcomer_help_frame(void);
