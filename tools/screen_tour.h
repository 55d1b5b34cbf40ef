// The screen tour: every screen of the game, with every text it can show, one after another.
#pragma once

// Told the name of each screen ("title", "help1", "history", ...) once it is in the back buffer.
typedef void (*ScreenShown)(const char* name);

// After game_start, with the save folder set to a
// scratch folder (its history is filled): drives the game through every screen in the language
// in use and calls `shown` on each. `golden` is the folder of the golden replays (tests/golden),
// which the history and the theatre show.
void tour_screens(const char* golden, ScreenShown shown);
