// libFuzzer target: any bytes, read as a replay file and played back to the end, keep the game sane.
#include "platform/i_video.h"
#include "puzzle/game.h"
#include "puzzle/playback.h"
#include "replay/replay_run.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sys/mman.h>
#include <unistd.h>

static int replay_fd = -1;     // an in-memory file that holds the current input
static char replay_path[64];   // its name, so the game reads it like any replay file

static void fail(const char* what, int frame)
{
    std::fprintf(stderr, "replay_fuzz: %s at frame %d (play_frame %d)\n", what, frame, play_frame);
    std::abort();
}

static void open_replay_file(void)
{
    replay_fd = memfd_create("vireel-fuzz-replay", 0);
    if (replay_fd < 0)
        fail("cannot make an in-memory file", 0);
    std::snprintf(replay_path, sizeof replay_path, "/proc/self/fd/%d", replay_fd);
    // The rules need no platform: no window, no fonts, nothing drawn.
    i_set_drawing(0);
}

static void store_input(const uint8_t* data, size_t size)
{
    if (ftruncate(replay_fd, 0) != 0 || (size > 0 && pwrite(replay_fd, data, size, 0) != static_cast<ssize_t>(size)))
        fail("cannot store the input", 0);
}

// After every frame: the game stays sane and play_frame never goes back.
static void check_frame(int frame, void* context)
{
    int* previous_play_frame = static_cast<int*>(context);
    if (const char* broken = broken_game_invariant())
        fail(broken, frame);
    if (play_frame < *previous_play_frame)
        fail("play_frame went back", frame);
    *previous_play_frame = play_frame;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (replay_fd < 0)
        open_replay_file();
    store_input(data, size);
    ReplayFile file;
    const char* why = "";
    if (load_replay(replay_path, &file, &why) != 0)
        fail(why, 0);
    int previous_play_frame = play_frame;
    if (play_to_end(PLAYBACK_FRAME_CAP, check_frame, &previous_play_frame) < 0)
        fail("the playback never ended", PLAYBACK_FRAME_CAP);
    return 0;
}
