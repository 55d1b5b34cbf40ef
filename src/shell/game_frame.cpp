// The frame of a live game and of a playback: the order in which the rule steps and the drawing run.
#include "shell/shell.h"

#include "puzzle/clear.h"
#include "puzzle/controls.h"
#include "puzzle/game.h"
#include "puzzle/resolve.h"
#include "screens/play_field.h"

// Both kinds of game frame differ only in where the controls come from.
static void game_frame(void (*controls)(void))
{
    if (countdown > 0) {
        countdown_screen();
        return;
    }
    resolve_board();
    draw_play_field();
    if (clear_wait > 0) {
        clear_animation();
        clear_wait--;
    } else {
        controls();
    }
    draw_boost_banner();  // once more, over the clear animation
    time_up_check();
}

void live_game_frame(void) { game_frame(live_controls); }

void replay_game_frame(void) { game_frame(replay_controls); }
