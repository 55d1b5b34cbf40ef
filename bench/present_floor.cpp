// The least a pass of the frame loop costs in a window: its messages, a blank 640 x 480 frame
// cleared and presented, and the sleep to the next of 60 a second, with nothing drawn and no
// sound. bench/frame_instructions.sh counts its instructions a pass under callgrind and
// bench/live_cost.sh its main thread, each beside the game's.
// Usage: present_floor [--passes N] [--fullscreen]   (a 2x window; until it is closed, or N passes)
#include "platform/i_system.h"
#include "platform/i_video.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Passes before the measured ones: the window maps and is sent whole once.
const int WARM_UP_PASSES = 60;

int pass_body(void)
{
    if (i_process_messages() != 0 || i_clear_screen() != 0)
        return 1;
    i_present();
    return 0;
}

// A measured pass, under a name of its own so callgrind counts it alone (--toggle-collect='*blank_pass*').
__attribute__((noinline)) int blank_pass(void) { return pass_body(); }

// Pass n starts n/60 s after the first, as the game's frame loop paces itself.
void sleep_until_pass(int start_ms, long long n)
{
    int wait = static_cast<int>(n * 1000 / 60 - (i_clock_ms() - start_ms));
    if (wait > 0)
        i_sleep_ms(wait);
}

}  // namespace

int main(int argc, char** argv)
{
    long long passes = -1;
    int fullscreen = 0;
    for (int i = 1; i < argc; i++) {
        if (std::strcmp(argv[i], "--passes") == 0 && i + 1 < argc)
            passes = std::atoll(argv[++i]);
        else if (std::strcmp(argv[i], "--fullscreen") == 0)
            fullscreen = 1;
        else {
            std::fprintf(stderr, "usage: present_floor [--passes N] [--fullscreen]\n");
            return 2;
        }
    }
    i_set_window_options(2, fullscreen, 0);
    if (i_start("Vireel present floor") != 0) {
        std::fprintf(stderr, "present_floor: no window could be opened\n");
        return 1;
    }
    int start_ms = i_clock_ms();
    for (long long n = 0; passes < 0 || n < WARM_UP_PASSES + passes; n++) {
        if ((n < WARM_UP_PASSES ? pass_body() : blank_pass()) != 0)
            break;
        sleep_until_pass(start_ms, n + 1);
    }
    i_shutdown();
    return 0;
}
