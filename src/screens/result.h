// The result screen after a live game: points, best score, replay saving.
#pragma once

extern int result_choice;       // 1..3 a replay slot, 4 do not save; kept across visits
extern int result_save_failed;  // 1 after the chosen slot's file could not be written; until the screen is left
extern int result_asking;       // the slot (1..3) whose better game the player is asked to replace, else 0

// Called by the frame loop once a pass while scene is SCENE_RESULT.
void result_screen(void);
