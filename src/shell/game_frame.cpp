// The frame of a live game and of the replay scene: the frame's keys in, the play field drawn, the scene switched.
#include "shell/shell.h"

#include "puzzle/controls.h"
#include "puzzle/figures.h"
#include "puzzle/frame.h"
#include "puzzle/game.h"
#include "screens/menu.h"
#include "screens/newcomer_help.h"
#include "screens/pause.h"
#include "screens/play_field.h"
#include "screens/playback_screen.h"
#include "screens/result.h"
#include "shell/settings.h"
#include "screens/race.h"
#include "shell/sound_cues.h"

// The keys of the moves and turns, one row a key, and the input log bit each one sets.
namespace {
struct ControlKey {
    int code;
    int log_bit;
};
}  // namespace
static const ControlKey control_keys[] = {
    {KEY_UP, LOG_UP},
    {KEY_RIGHT, LOG_RIGHT},
    {KEY_DOWN, LOG_DOWN},
    {KEY_LEFT, LOG_LEFT},
    {KEY_Z, LOG_Z},
    {KEY_X, LOG_X},
};

int pressed_log_bits(void)
{
    int bits = 0;
    for (const ControlKey& key : control_keys)
        if (key_pressed(key.code))
            bits |= key.log_bit;
    return bits;
}

static FrameInput frame_input(void)
{
    return FrameInput{pressed_log_bits(), escape_for_frame(), menu_confirm_pressed()};
}

// The figures of the live game, counted frame by frame for its result.
static FigureCount live_figures;
static int live_turns;  // the turns live_controls performed in this frame

static int counted_live_controls(int presses) { return live_turns = live_controls(presses); }

static int result_raised;  // 1 from the frame the live game reached its result to the next pass

int game_result_raised(void) { return result_raised; }

void lower_game_result(void) { result_raised = 0; }

// The end of a live game leads to its result.
void live_game_frame(void)
{
    if (countdown == COUNTDOWN_FRAMES)
        start_figure_count(&live_figures);  // the first frame of a new game
    live_turns = 0;
    race_before_frame();
    int outcome = game_frame(frame_input(), counted_live_controls, draw_game_layer);
    race_after_frame();
    count_frame_figures(&live_figures, live_turns);
    draw_time_up_prompt(key_name_of_code(game_settings.keys[ACTION_TURN_CLOCKWISE]));
    newcomer_help_on = game_settings.newcomer_help;
    newcomer_help_frame();
    note_frame_outcome(outcome);
    play_rule_event_sounds();
    if (outcome == FRAME_ENDS) {
        result_figures = live_figures.figures;
        open_result();
        scene = SCENE_RESULT;
        result_raised = 1;
    }
    else if (outcome == FRAME_PAUSES)
        enter_pause(0);
}

void replay_scene_frame(void)
{
    playback_screen();
    if (transport_speed == 1)
        play_rule_event_sounds();
}
