// vireel-render: the drawing half of `vireel-replay render`, which checks the command line and runs it.
// Usage (from vireel-replay): vireel-render FILE OUT FRAME   (FRAME 0 for the last, or every frame of a video)
#include "replay/replay_commands.h"
#include "replay/replay_render.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    std::signal(SIGXFSZ, SIG_IGN);  // a file-size limit fails the write, which leaves OUT as it was
    if (argc != 4) {
        std::fprintf(stderr, "vireel-render: run it as vireel-replay render FILE OUT [--frame N]\n");
        return REPLAY_EXIT_USAGE;
    }
    start_with_drawing(stderr);
    int status = replay_render(argv[1], argv[2], std::atoi(argv[3]), stderr);
    stop_tool();
    return status;
}
