// The on-screen buttons of a touch screen (the browser's page on a phone or tablet): what each presses and what it is called.
#pragma once

// One button: the name the page gives it (its data-key), the pad button it pushes (PAD_*; a
// touch press is a pad press, so it needs no key of the keyboard and no remapping; -1 for a
// button that presses the keyboard's key itself, one no player can choose for another use), the
// game key it stands for (KEY_*) and the letter on the button (nullptr for the arrows).
struct TouchButton {
    const char* name;
    int pad_button;
    int game_key;
    const char* label;
};

enum { TOUCH_BUTTON_COUNT = 10 };
extern const TouchButton touch_buttons[TOUCH_BUTTON_COUNT];

// The button whose data-key is `name`, or -1.
int touch_button_named(const char* name);
