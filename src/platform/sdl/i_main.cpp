// The program's entry point: hands the command line to the game; its exit status is the game's.
#include "shell/shell.h"

#include <csignal>

int main(int argc, char** argv)
{
    // A file-size limit (ulimit -f) would kill the game in the middle of a save; ignored, the
    // write fails with EFBIG instead, and the save keeps the old file as after any failed write.
    std::signal(SIGXFSZ, SIG_IGN);
    return game_main(argc, argv);
}
