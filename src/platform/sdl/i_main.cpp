// The program's entry point: runs the game in its window; exit status 0, or 255 when it cannot start.
#include "shell/shell.h"

int main()
{
    return game_main() == 0 ? 0 : 255;
}
