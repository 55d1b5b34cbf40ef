// vireel-render: the drawing half of `vireel-replay render`, which checks the command line and runs it.
// Usage (from vireel-replay): vireel-render FILE OUT FRAME FROM TO SPEED KEYS, the numbers of RenderOptions.
#include "replay/replay_commands.h"
#include "replay/replay_render.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    std::signal(SIGXFSZ, SIG_IGN);  // a file-size limit fails the write, which leaves OUT as it was
    if (argc != 8) {
        std::fprintf(stderr, "vireel-render: run it as vireel-replay render FILE OUT [--frame N] [--from N] "
                             "[--to N] [--speed N] [--keys]\n");
        return REPLAY_EXIT_USAGE;
    }
    RenderOptions options = {std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]), std::atoi(argv[6]),
                             std::atoi(argv[7])};
    start_with_drawing(stderr);
    int status = replay_render_with(argv[1], argv[2], options, stderr);
    stop_tool();
    return status;
}
