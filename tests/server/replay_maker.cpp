// Writes bot games from one seed as replay files, for the server's load script.
// Usage: server_replay_maker SEED COUNT FOLDER (files game0.dat … in FOLDER, each a different game).
#include "puzzle_bot.h"

#include "platform/i_video.h"
#include "save/replay_file.h"

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: server_replay_maker SEED COUNT FOLDER\n");
        return 2;
    }
    int seed = std::atoi(argv[1]), count = std::atoi(argv[2]);
    i_set_drawing(0);
    for (int n = 0; n < count; n++) {
        // Bots that look for clears for different lengths of time make games of every size.
        play_bot_game(seed, 1000u + static_cast<unsigned>(n), 500 + (n * 7919) % 12000, 200000);
        std::string path = std::string(argv[3]) + "/game" + std::to_string(n) + ".dat";
        if (write_replay_path(path.c_str()) != 0) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
