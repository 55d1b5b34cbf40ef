// The game in its real window with a virtual pad plugged in through SDL: A on the menu starts a
// game, the D-pad and the left stick move the cursor, unplugging is harmless. Run by
// tests/desktop_window.sh under Xvfb in a scratch folder; exit status 0 when all held.
#include "platform/i_system.h"
#include "puzzle/game.h"
#include "screens/title.h"
#include "shell/shell.h"

#include <SDL.h>

#include <cstdio>

enum { TITLE_INTRO_FRAMES = 332, PASS_LIMIT = 600 };

static int failures;

static void check(bool held, const char* what)
{
    std::printf("pad_check: %s: %s (scene %d, cursor %d,%d)\n", held ? "ok" : "FAIL", what, scene, cursor_col, cursor_row);
    failures += held ? 0 : 1;
}

static SDL_Joystick* pad;

static void passes(int count)
{
    for (int i = 0; i < count; i++)
        game_pass();
}

// Presses made while pieces fall or clear wait for the next step, or are dropped by a clear:
// each press is made on a still board (a step every frame for ten frames) and given half a second.
static void wait_for_still_board(void)
{
    int still = 0;
    for (int i = 0; i < PASS_LIMIT && still < 10; i++) {
        int step = play_frame;
        game_pass();
        still = play_frame == step + 1 && clear_wait == 0 ? still + 1 : 0;
    }
}

static void settle(void) { passes(30); }

// Holds a button for two frames and lets it go.
static void push_button(SDL_GameControllerButton button)
{
    wait_for_still_board();
    SDL_JoystickSetVirtualButton(pad, button, 1);
    passes(2);
    SDL_JoystickSetVirtualButton(pad, button, 0);
    settle();
}

// Holds the stick over for ten frames (still one step) and lets it go.
static void push_stick(int value)
{
    wait_for_still_board();
    SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_LEFTX, static_cast<Sint16>(value));
    passes(10);
    SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_LEFTX, 0);
    settle();
}

int main()
{
    i_set_window_options(1, 0, 0);
    if (game_start() != 0) {
        std::printf("pad_check: FAIL: the game did not start\n");
        return 1;
    }
    game_pass();  // pads are looked for once the first frame shows
    int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                          SDL_CONTROLLER_BUTTON_MAX, 0);
    pad = index >= 0 ? SDL_JoystickOpen(index) : nullptr;
    check(pad != nullptr && SDL_IsGameController(index), "a virtual pad is plugged in");
    if (!pad)
        return 1;

    title_frame = TITLE_INTRO_FRAMES;  // past the intro, on the menu
    passes(2);
    SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_A, 1);
    passes(2);
    SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_A, 0);
    check(scene == SCENE_PLAY, "A on the menu starts a game");
    for (int i = 0; i < PASS_LIMIT && countdown > 0; i++)
        game_pass();

    int column = cursor_col;
    push_button(SDL_CONTROLLER_BUTTON_DPAD_LEFT);
    check(cursor_col == column - 1, "the D-pad moves the cursor left");
    push_stick(32767);
    check(cursor_col == column, "a push of the stick moves the cursor one step right");
    push_stick(-32768);
    check(cursor_col == column - 1, "and one step left");

    push_button(SDL_CONTROLLER_BUTTON_START);
    check(scene == SCENE_PAUSE, "Start pauses");

    SDL_JoystickClose(pad);
    SDL_JoystickDetachVirtual(index);
    passes(2);
    check(scene == SCENE_PAUSE, "unplugging the pad is harmless");
    game_shutdown();
    return failures == 0 ? 0 : 1;
}
