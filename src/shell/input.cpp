// The key snapshot of a pass: the player's keys moved onto the game's, and the pads' buttons added.
#include "shell/input.h"

#include "screens/hints.h"
#include "shell/shell.h"

#include <cstring>

// What each pad button stands for in the game.
namespace {
struct PadRow {
    int button;
    int game_key;
};
}  // namespace
static const PadRow pad_table[] = {
    {PAD_UP, KEY_UP},
    {PAD_DOWN, KEY_DOWN},
    {PAD_LEFT, KEY_LEFT},
    {PAD_RIGHT, KEY_RIGHT},
    {PAD_SOUTH, KEY_Z},
    {PAD_EAST, KEY_X},
    {PAD_START, KEY_ESCAPE},
    {PAD_BACK, KEY_Q},  // quit, in the pause
};

void remap_keys(const unsigned char raw[KEY_COUNT], const int chosen[ACTION_COUNT], unsigned char out[KEY_COUNT])
{
    std::memcpy(out, raw, KEY_COUNT);
    // First every game key up, then down where its chosen key is: two actions may swap keys.
    for (int a = 0; a < ACTION_COUNT; a++)
        out[action_game_key(a)] = 0;
    for (int a = 0; a < ACTION_COUNT; a++)
        if (chosen[a] >= 0 && chosen[a] < KEY_COUNT && raw[chosen[a]] == 1)
            out[action_game_key(a)] = 1;
}

// Adds the pads' buttons (i_read_pad) to a snapshot: directions as the arrow keys, south as Z,
// east as X, start as Escape, back as Q.
static void add_pad_buttons(const unsigned char buttons[PAD_BUTTON_COUNT], unsigned char keys[KEY_COUNT])
{
    for (const PadRow& row : pad_table)
        if (buttons[row.button] == 1)
            keys[row.game_key] = 1;
}

static unsigned char raw_now[KEY_COUNT];     // the keyboard in this pass, before remapping
static unsigned char raw_before[KEY_COUNT];  // and in the pass before

static char typed_now[TYPED_TEXT_MAX];    // the text typed in this pass

int raw_key_pressed(int code) { return code >= 0 && code < KEY_COUNT && raw_now[code] == 1 && raw_before[code] != 1; }

const char* text_typed(void) { return typed_now; }

int raw_key_went_down(void)
{
    for (int code = 0; code < KEY_COUNT; code++)
        if (raw_now[code] == 1 && raw_before[code] != 1)
            return code;
    return -1;
}

static_assert(int{ACTION_UP} == int{HINT_KEY_UP} && int{ACTION_TURN_CLOCKWISE} == int{HINT_KEY_Z} &&
                  int{ACTION_PAUSE} == int{HINT_KEY_PAUSE} && int{ACTION_COUNT} == int{HINT_KEY_COUNT},
              "the hints name the keys in the order of the actions");

void read_game_keys(unsigned char keys[KEY_COUNT])
{
    std::memcpy(hint_key_codes, game_settings.keys, sizeof hint_key_codes);
    unsigned char buttons[PAD_BUTTON_COUNT];
    std::memcpy(raw_before, raw_now, KEY_COUNT);
    i_read_keys(raw_now);
    i_read_text(typed_now, sizeof typed_now);
    remap_keys(raw_now, game_settings.keys, keys);
    i_read_pad(buttons);
    add_pad_buttons(buttons, keys);
}
