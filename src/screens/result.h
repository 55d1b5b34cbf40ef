// The result screen after a live game: points, best score, replay saving, and the game's story.
#pragma once

extern int result_choice;       // 1..3 a replay slot, 4 do not save; kept across visits
extern int result_save_failed;  // 1 after the chosen slot's file could not be written; until the screen is left
extern int result_asking;       // the slot (1..3) whose better game the player is asked to replace, else 0

#include "puzzle/figures.h"

extern GameFigures result_figures;  // the game's figures, counted while it was played

// Called as a live game reaches its result: the selection opens on the first empty slot, or the
// one holding the lowest score when the game beats the best (else on "do not save").
void open_result(void);

// The result scene's frame.
void result_screen(void);

// Every frame of the title's menu: "kept in slot N" for a few seconds after a save.
void draw_kept_note(void);
