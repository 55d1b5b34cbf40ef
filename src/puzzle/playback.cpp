// The playback driver: a loaded replay re-enacted frame by frame with Z held, drawn or not.
#include "puzzle/playback.h"

#include "puzzle/game.h"

// Z pressed on every frame is what ends a playback once "TIME UP" has waited; the log gives the rest.
static const FrameInput Z_HELD = {0, 0, 1};

void start_playback(void) { new_replay_game(); }

int playback_frame_to_end(FrameDrawer draw) { return playback_frame(Z_HELD, draw) == FRAME_ENDS; }

int play_to_end(int frame_cap, void (*each_frame)(int frame, void* context), void* context)
{
    for (int frame = 1; frame <= frame_cap; frame++) {
        int ended = playback_frame_to_end(nullptr);
        if (each_frame)
            each_frame(frame, context);
        if (ended)
            return frame;
    }
    return -1;
}
