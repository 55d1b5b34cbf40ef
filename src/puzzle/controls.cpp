// The cursor and the quarter turns, driven by the keys in a live game and by the input log in playback.
#include "puzzle/controls.h"

#include "puzzle/clock.h"
#include "puzzle/events.h"
#include "puzzle/game.h"

// Each action says whether it changed the game: a move against the field's edge does nothing.
static bool move_up(void)
{
    if (cursor_row <= CURSOR_MIN)
        return false;
    cursor_row--;
    rule_events |= EVENT_MOVE;
    return true;
}

static bool move_down(void)
{
    if (cursor_row >= CURSOR_MAX_ROW)
        return false;
    cursor_row++;
    rule_events |= EVENT_MOVE;
    return true;
}

static bool move_left(void)
{
    if (cursor_col <= CURSOR_MIN)
        return false;
    cursor_col--;
    rule_events |= EVENT_MOVE;
    return true;
}

static bool move_right(void)
{
    if (cursor_col >= CURSOR_MAX_COL)
        return false;
    cursor_col++;
    rule_events |= EVENT_MOVE;
    return true;
}

static bool turn_clockwise_acts(void)
{
    turn_clockwise();
    return true;
}

static bool turn_counter_clockwise_acts(void)
{
    turn_counter_clockwise();
    return true;
}

// The keys in the order both routines handle them: moves first, so a turn pressed with a move
// acts at the new corner, and Z before X, so both together leave the board as it was.
namespace {
struct ControlKey {
    int log_bit;  // its bit in an input log entry
    bool (*action)(void);  // false when it changed nothing
};
}  // namespace
static const ControlKey control_keys[] = {
    {LOG_UP, move_up},
    {LOG_DOWN, move_down},
    {LOG_LEFT, move_left},
    {LOG_RIGHT, move_right},
    {LOG_Z, turn_clockwise_acts},
    {LOG_X, turn_counter_clockwise_acts},
};

static bool play_frame_in_log(void) { return play_frame >= 0 && play_frame < INPUT_LOG_FRAMES; }

// The log keeps one entry per step, and playback performs an entry on the first frame of its step.
// A step can last several frames while pieces fall; a press on a later one of them waits for the
// first frame of the next step, so the game plays it on the very frame its playback will.
static int waiting_presses;          // LOG_* bits pressed on later frames of a step
static int last_controls_step = -1;  // play_frame of the last frame the live controls ran
static int decoded_step = -1;        // play_frame of the last entry the playback decoded
static int decodes_of_step;          // how often that entry was decoded

void forget_waiting_presses(void)
{
    waiting_presses = 0;
    last_controls_step = -1;
    decoded_step = -1;
    decodes_of_step = 0;
}

int replay_bits_acted;

// Every key of `presses` acts, in the table's order; returns the bits that did, and leaves in
// `changed` (when given) those of them that changed the game.
static int perform(int presses, int* changed = nullptr)
{
    int acted = 0;
    for (const ControlKey& key : control_keys)
        if ((presses & key.log_bit) && key.action())
            acted |= key.log_bit;
    if (changed)
        *changed = acted;
    return presses & LOG_KEYS;
}

int live_controls(int pressed_now)
{
    // Once time is up the keys stay dead, unless a chain that started in time is still running.
    if (time_is_up()) {
        waiting_presses = 0;  // never logged, so never played back either
        return 0;
    }
    int presses = waiting_presses | (pressed_now & LOG_KEYS);
    bool first_frame_of_step = play_frame != last_controls_step;
    last_controls_step = play_frame;
    if (!first_frame_of_step) {
        waiting_presses = presses;
        return 0;
    }
    waiting_presses = 0;
    if (play_frame_in_log())  // a longer game goes on unrecorded
        input_log[play_frame] |= static_cast<unsigned char>(presses);
    return perform(presses);
}

// A playback decodes an entry six bits at a time: the first decoding of a step reads its low six
// bits, each further one while play_frame stands still the next six (nothing for an entry the
// recorder wrote, which never sets the top two bits). Past the end of the log the entry is empty.
static int decode_log_entry(const unsigned char* log, int* shift_out)
{
    *shift_out = 0;
    if (!play_frame_in_log())
        return 0;
    if (play_frame != decoded_step) {
        decoded_step = play_frame;
        decodes_of_step = 0;
    }
    int shift = LOG_KEY_BITS * decodes_of_step++;
    *shift_out = shift;
    return shift < 8 ? (log[play_frame] >> shift) & LOG_KEYS : 0;
}

int take_over_controls(void)
{
    waiting_presses = 0;
    if (decoded_step != play_frame || !play_frame_in_log()) {
        last_controls_step = -1;
        return 0;
    }
    last_controls_step = play_frame;
    int shift = LOG_KEY_BITS * decodes_of_step;
    return shift < 8 ? (1 << shift) - 1 : 0xFF;
}

// Every key the decoded entry holds acts: the recorder sets a bit only for a press, and a key
// pressed before a clear and again on the first frame after its animation is two presses.
int replay_controls(const unsigned char* log)
{
    replay_bits_acted = 0;
    if (time_is_up())
        return 0;
    int shift, changed;
    int performed = perform(decode_log_entry(log, &shift), &changed);
    replay_bits_acted = (changed << shift) & 0xFF;
    return performed;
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
