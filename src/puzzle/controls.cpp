// The cursor and the quarter turns, driven by the keys in a live game and by the input log in playback.
#include "puzzle/controls.h"

#include "puzzle/events.h"
#include "puzzle/game.h"

static void move_up(void)
{
    if (cursor_row > CURSOR_MIN) {
        cursor_row--;
        rule_events |= EVENT_MOVE;
    }
}

static void move_down(void)
{
    if (cursor_row < CURSOR_MAX_ROW) {
        cursor_row++;
        rule_events |= EVENT_MOVE;
    }
}

static void move_left(void)
{
    if (cursor_col > CURSOR_MIN) {
        cursor_col--;
        rule_events |= EVENT_MOVE;
    }
}

static void move_right(void)
{
    if (cursor_col < CURSOR_MAX_COL) {
        cursor_col++;
        rule_events |= EVENT_MOVE;
    }
}

// The keys in the order both routines handle them: moves first, so a turn pressed with a move
// acts at the new corner, and Z before X, so both together leave the board as it was.
namespace {
struct ControlKey {
    int log_bit;  // its bit in an input log entry
    int hold;     // its playback hold counter (the bit's position)
    void (*action)(void);
};
}  // namespace
static const ControlKey control_keys[] = {
    {LOG_UP, 0, move_up},
    {LOG_DOWN, 2, move_down},
    {LOG_LEFT, 3, move_left},
    {LOG_RIGHT, 1, move_right},
    {LOG_Z, 4, turn_clockwise},
    {LOG_X, 5, turn_counter_clockwise},
};

// Once time is up the keys stay dead, unless a chain that started in time is still running.
static bool controls_locked(void) { return play_frame > time_limit && combo == 0; }

static bool play_frame_in_log(void) { return play_frame >= 0 && play_frame < INPUT_LOG_FRAMES; }

// The log keeps one entry per step, and playback performs an entry on the first frame of its step.
// A step can last several frames while pieces fall; a press on a later one of them waits for the
// first frame of the next step, so the game plays it on the very frame its playback will.
static int waiting_presses;          // LOG_* bits pressed on later frames of a step
static int last_controls_step = -1;  // play_frame of the last frame the live controls ran

void forget_waiting_presses(void)
{
    waiting_presses = 0;
    last_controls_step = -1;
}

void live_controls(int pressed_now)
{
    if (controls_locked()) {
        waiting_presses = 0;  // never logged, so never played back either
        return;
    }
    int presses = waiting_presses | (pressed_now & LOG_KEYS);
    bool first_frame_of_step = play_frame != last_controls_step;
    last_controls_step = play_frame;
    if (!first_frame_of_step) {
        waiting_presses = presses;
        return;
    }
    waiting_presses = 0;
    for (const ControlKey& key : control_keys) {
        if (!(presses & key.log_bit))
            continue;
        if (play_frame_in_log())  // a longer game goes on unrecorded
            input_log[play_frame] |= static_cast<unsigned char>(key.log_bit);
        key.action();
    }
}

// Each counter counts the decoded entries in a row that carried its bit. The entry keeps what is
// left after six shifts (0 for anything the recorder wrote), so decoding it again while
// play_frame stands still finds no keys. Past the end of the log there is no entry: it decodes
// as an empty one and nothing is read or written.
static void decode_log_entry(void)
{
    unsigned v = play_frame_in_log() ? input_log[play_frame] : 0u;
    for (int k = 0; k < REPLAY_KEY_COUNT; k++) {
        replay_hold[k] = (v & 1u) ? replay_hold[k] + 1 : 0;
        v >>= 1;
    }
    if (play_frame_in_log())
        input_log[play_frame] = static_cast<unsigned char>(v);
}

// Every key the decoded entry holds acts: the recorder sets a bit only for a press, and a key
// pressed before a clear and again on the first frame after its animation is two presses.
void replay_controls(void)
{
    if (controls_locked())
        return;
    decode_log_entry();
    for (const ControlKey& key : control_keys)
        if (replay_hold[key.hold] > 0)
            key.action();
}

// The four cells under the cursor: the corner between columns cursor_col - 1 and cursor_col
// and rows cursor_row - 1 and cursor_row.
static Cell& top_left(void) { return board[cursor_col - 1][cursor_row - 1]; }
static Cell& top_right(void) { return board[cursor_col][cursor_row - 1]; }
static Cell& bottom_left(void) { return board[cursor_col - 1][cursor_row]; }
static Cell& bottom_right(void) { return board[cursor_col][cursor_row]; }

// Each piece moves on one corner: top-left to top-right to bottom-right to bottom-left.
// Empty cells move like pieces; labels and links wait for the next resolution step.
void turn_clockwise(void)
{
    int old_top_left = top_left().color;
    top_left().color = bottom_left().color;
    bottom_left().color = bottom_right().color;
    bottom_right().color = top_right().color;
    top_right().color = old_top_left;
    rule_events |= EVENT_TURN_CW;
}

// Each piece moves back one corner: top-left to bottom-left to bottom-right to top-right.
void turn_counter_clockwise(void)
{
    int old_top_left = top_left().color;
    top_left().color = top_right().color;
    top_right().color = bottom_right().color;
    bottom_right().color = bottom_left().color;
    bottom_left().color = old_top_left;
    rule_events |= EVENT_TURN_CCW;
}
