// The replay selection: three slots with their scores, "back", and the line to the history of games.
#pragma once

extern int replay_choice;  // 1..3 a slot, 4 back; kept across visits

// The replay selection scene's frame.
void replay_select_screen(void);
