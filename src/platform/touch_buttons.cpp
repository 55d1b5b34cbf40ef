// The one table of the touch screen's buttons: the page's data-key names, the pad buttons they push and their letters.
#include "platform/touch_buttons.h"

#include "platform/i_system.h"

#include <cstring>

// The clockwise turn confirms in menus as Z does and the counter-clockwise goes back as X does;
// the page draws the same letters on its buttons.
const TouchButton touch_buttons[TOUCH_BUTTON_COUNT] = {
    {"up", PAD_UP, KEY_UP, nullptr},
    {"down", PAD_DOWN, KEY_DOWN, nullptr},
    {"left", PAD_LEFT, KEY_LEFT, nullptr},
    {"right", PAD_RIGHT, KEY_RIGHT, nullptr},
    {"turn_clockwise", PAD_SOUTH, KEY_Z, "A"},
    {"turn_counterclockwise", PAD_EAST, KEY_X, "B"},
    {"pause", PAD_START, KEY_ESCAPE, "P"},
    {"quit", PAD_BACK, KEY_Q, "Q"},
    {"send", -1, KEY_U, "U"},  // a game to the ranking, from the result screen or the history
    {"take_over", -1, KEY_T, "T"},  // the theatre's take-over: the replay goes on live from the frame shown
};

int touch_button_named(const char* name)
{
    for (int k = 0; k < TOUCH_BUTTON_COUNT; k++)
        if (name && std::strcmp(touch_buttons[k].name, name) == 0)
            return k;
    return -1;
}

const char* i_touch_label(int game_key)
{
    for (const TouchButton& button : touch_buttons)
        if (button.game_key == game_key)
            return button.label;
    return nullptr;
}
