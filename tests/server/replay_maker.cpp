// Writes bot games from one seed as replay files, for the server's load script.
// Usage: server_replay_maker SEED COUNT FOLDER (files game0.dat … in FOLDER, each a different game,
// and beside each game0.free …: the log entries where Z and X pressed together, a turn and its
// undoing, make another game of the same score; any set of them does, each set its own opening).
#include "free_entries.h"
#include "identity.h"
#include "puzzle_bot.h"
#include "reenact.h"

#include "platform/i_video.h"
#include "puzzle/controls.h"
#include "save/replay_file.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

// Free entries are taken before the game's FREE_BEFORE_PRESSES-th press, so that with all of
// them a game's opening is still the first OPENING_PRESSES presses it holds.
enum { FREE_ENTRIES = 20, FREE_BEFORE_PRESSES = OPENING_PRESSES - FREE_ENTRIES - 4 };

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
        std::string file(REPLAY_FILE_BYTES, '\0');
        encode_replay(reinterpret_cast<unsigned char*>(file.data()));
        std::string path = std::string(argv[3]) + "/game" + std::to_string(n);
        std::vector<int> free = free_entries(file, FREE_BEFORE_PRESSES, FREE_ENTRIES);
        FILE* list = std::fopen((path + ".free").c_str(), "w");
        FILE* game = std::fopen((path + ".dat").c_str(), "wb");
        bool written = list && game && std::fwrite(file.data(), 1, file.size(), game) == file.size() &&
                       static_cast<int>(free.size()) == FREE_ENTRIES;
        for (int entry : free)
            written = written && std::fprintf(list, "%d\n", entry) > 0;
        written = (!list || std::fclose(list) == 0) && written;
        written = (!game || std::fclose(game) == 0) && written;
        if (!written) {
            std::fprintf(stderr, "cannot write %s (or too few free entries)\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
