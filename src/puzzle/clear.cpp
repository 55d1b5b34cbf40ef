// The 60-frame clear animation's steps of play.
#include "puzzle/clear.h"

#include "puzzle/clock.h"
#include "puzzle/controls.h"
#include "puzzle/game.h"

// Every animation frame is a step of play: time runs and BOOST drains as on a full board.
void clear_animation_step(void)
{
    int left_before = time_limit - play_frame;
    forget_waiting_presses();  // a press made while pieces fell never acts on the board after a clear
    if (clear_wait == EMPTY_BREAKING_AT)
        for (int c = 0; c < BOARD_COLUMNS; c++)
            for (int r = 0; r < BOARD_ROWS; r++)
                breaking[c][r] = COLOR_EMPTY;
    take_step_of_play(left_before);
}
