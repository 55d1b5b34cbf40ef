// Game pads: D-pad and left stick as the directions, A (south), B (east) and Start.
#include "platform/sdl/sdl_pad.h"

#include "platform/i_system.h"
#include "platform/pad_stick.h"

#include <cstring>

enum { PAD_MAX = 8 };

namespace {
struct Pad {
    SDL_GameController* controller;  // nullptr for a free slot
    SDL_JoystickID id;
    int stick_x;  // the left stick as a direction: -1, 0 or 1
    int stick_y;
};
}  // namespace
static Pad pads[PAD_MAX];
// Buttons pushed since the last i_read_pad: a push shorter than a frame still counts once.
static unsigned char pushed[PAD_BUTTON_COUNT];

namespace {
struct PadButtonRow {
    SDL_GameControllerButton sdl;
    int button;
};
}  // namespace
static const PadButtonRow button_table[] = {
    {SDL_CONTROLLER_BUTTON_DPAD_UP, PAD_UP},
    {SDL_CONTROLLER_BUTTON_DPAD_DOWN, PAD_DOWN},
    {SDL_CONTROLLER_BUTTON_DPAD_LEFT, PAD_LEFT},
    {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, PAD_RIGHT},
    {SDL_CONTROLLER_BUTTON_A, PAD_SOUTH},
    {SDL_CONTROLLER_BUTTON_B, PAD_EAST},
    {SDL_CONTROLLER_BUTTON_START, PAD_START},
    {SDL_CONTROLLER_BUTTON_BACK, PAD_BACK},
};

static Pad* pad_of(SDL_JoystickID id)
{
    for (Pad& pad : pads)
        if (pad.controller && pad.id == id)
            return &pad;
    return nullptr;
}

static void plug(int device_index)
{
    SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(device_index);
    if (pad_of(id))
        return;
    for (Pad& pad : pads) {
        if (pad.controller)
            continue;
        pad.controller = SDL_GameControllerOpen(device_index);
        pad.id = id;
        pad.stick_x = 0;
        pad.stick_y = 0;
        return;
    }
}

static void unplug(SDL_JoystickID id)
{
    Pad* pad = pad_of(id);
    if (!pad)
        return;
    SDL_GameControllerClose(pad->controller);
    pad->controller = nullptr;
}

static void button_down(int sdl_button)
{
    for (const PadButtonRow& row : button_table)
        if (row.sdl == sdl_button)
            pushed[row.button] = 1;
}

// A stick axis moved: a new push presses its direction once.
static void stick_moved(Pad* pad, int axis, int value)
{
    int* direction = axis == SDL_CONTROLLER_AXIS_LEFTX ? &pad->stick_x : &pad->stick_y;
    int now = stick_direction(*direction, value);
    if (now != 0 && now != *direction) {
        if (axis == SDL_CONTROLLER_AXIS_LEFTX)
            pushed[now < 0 ? PAD_LEFT : PAD_RIGHT] = 1;
        else
            pushed[now < 0 ? PAD_UP : PAD_DOWN] = 1;
    }
    *direction = now;
}

void sdl_pad_event(const SDL_Event& event)
{
    switch (event.type) {
    case SDL_CONTROLLERDEVICEADDED:
        plug(event.cdevice.which);
        break;
    case SDL_CONTROLLERDEVICEREMOVED:
        unplug(event.cdevice.which);
        break;
    case SDL_CONTROLLERBUTTONDOWN:
        button_down(event.cbutton.button);
        break;
    case SDL_CONTROLLERAXISMOTION: {
        Pad* pad = pad_of(event.caxis.which);
        if (pad && (event.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX || event.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY))
            stick_moved(pad, event.caxis.axis, event.caxis.value);
        break;
    }
    default:
        break;
    }
}

void i_read_pad(unsigned char buttons[PAD_BUTTON_COUNT])
{
    std::memcpy(buttons, pushed, PAD_BUTTON_COUNT);
    std::memset(pushed, 0, sizeof pushed);
    for (const Pad& pad : pads) {
        if (!pad.controller)
            continue;
        for (const PadButtonRow& row : button_table)
            if (SDL_GameControllerGetButton(pad.controller, row.sdl))
                buttons[row.button] = 1;
        if (pad.stick_x != 0)
            buttons[pad.stick_x < 0 ? PAD_LEFT : PAD_RIGHT] = 1;
        if (pad.stick_y != 0)
            buttons[pad.stick_y < 0 ? PAD_UP : PAD_DOWN] = 1;
    }
}

void sdl_pad_close_all(void)
{
    for (Pad& pad : pads)
        if (pad.controller)
            unplug(pad.id);
    std::memset(pushed, 0, sizeof pushed);
}
