// The history browser: past games with their figures, newest or best first; Z watches one, U sends it to the ranking.
#pragma once

enum { HISTORY_VISIBLE_ROWS = 15 };

extern int history_choice;  // index of the selected game in history_games
extern int history_top;     // index of the first row shown
extern int history_order;   // HISTORY_NEWEST_FIRST or HISTORY_BEST_FIRST; kept across visits

// When the replay selection's history line is chosen: lists the history folder
// (figures from its index, or re-enacted) and sets the history scene.
void open_history_browser(void);
// The history scene's frame.
void history_browser_screen(void);
