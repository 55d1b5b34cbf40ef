// Makes a corpus of varied replay files for benchmarks: bot games from idle to ever-clearing (the
// longest runs well past 17,000 frames) and random key logs. Usage: make_replay_corpus FOLDER COUNT
#include "puzzle_bot.h"

#include "platform/i_video.h"
#include "save/replay_file.h"

#include <cstdio>
#include <cstdlib>
#include <string>

enum { FRAME_LIMIT = 200000, LONGEST_SEEK = 30000 };
// The last game: a bot that never stops clearing, from seeds that give a game of 18,076 frames.
enum { LONG_GAME_CLOCK = 5007, LONG_GAME_BOT = 107 };

int main(int argc, char** argv)
{
    int count = argc == 3 ? std::atoi(argv[2]) : 0;
    if (count < 1) {
        std::fprintf(stderr, "usage: make_replay_corpus FOLDER COUNT\n");
        return 2;
    }
    i_set_drawing(0);
    for (int n = 0; n < count; n++) {
        // Game n looks for clears up to a point that grows with n: the last one never stops.
        bool last = n == count - 1;
        int seek_until = last ? LONGEST_SEEK : LONGEST_SEEK / 4 * n / count;
        int clock = last ? LONG_GAME_CLOCK : 1000 + 37 * n;
        unsigned bot = last ? static_cast<unsigned>(LONG_GAME_BOT) : 11u + static_cast<unsigned>(n);
        BotGameStats stats = play_bot_game(clock, bot, seek_until, FRAME_LIMIT);
        std::string path = std::string(argv[1]) + "/game" + std::to_string(n) + ".dat";
        if (write_replay_path(path.c_str()) != 0) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
        std::printf("%s: %d frames, score %d, %d clears\n", path.c_str(), stats.frames, score, stats.clears);
    }
    return 0;
}
