// The program's entry point: runs the game in its window; exit status 0, or 255 when it cannot start.
#include "shell/shell.h"

#include <csignal>

int main()
{
    // A file-size limit (ulimit -f) would kill the game in the middle of a save; ignored, the
    // write fails with EFBIG instead, and the save keeps the old file as after any failed write.
    std::signal(SIGXFSZ, SIG_IGN);
    return game_main() == 0 ? 0 : 255;
}
