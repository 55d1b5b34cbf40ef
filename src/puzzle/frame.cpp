// The order of a game frame: countdown, or resolution, field, clear animation or controls, top layer, time-up check.
#include "puzzle/frame.h"

#include "puzzle/clear.h"
#include "puzzle/clock.h"
#include "puzzle/events.h"
#include "puzzle/game.h"
#include "puzzle/resolve.h"

static void draw_layer(FrameDrawer draw, int layer)
{
    if (draw)
        draw(layer);
}

int game_frame(const FrameInput& input, FrameControls controls, FrameDrawer draw)
{
    clear_rule_events();
    if (countdown > 0) {
        draw_layer(draw, DRAW_COUNTDOWN);
        if (countdown % FRAMES_PER_SECOND == 0)
            rule_events |= EVENT_COUNTDOWN;  // the first frame of 3, of 2 and of 1
        countdown--;
        if (countdown == 0)
            rule_events |= EVENT_START;
        return FRAME_GOES_ON;
    }
    int full_step = resolve_board();
    draw_layer(draw, DRAW_FIELD);
    if (clear_wait > 0) {
        draw_layer(draw, DRAW_CLEAR);
        clear_animation_step();
        clear_wait--;
    } else {
        controls(input.presses);
    }
    draw_layer(draw, DRAW_TOP);
    if (time_up_confirmed(input.z))
        return FRAME_ENDS;
    return full_step && input.escape ? FRAME_PAUSES : FRAME_GOES_ON;
}
