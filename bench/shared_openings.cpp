// How much of their opening two different games on one seed share: bot games (the same player
// program with other random choices, and other search depths) from the same first frame.
// Prints, over every pair, the longest run of identical entries from the start and the presses
// in it, which the server's opening length (OPENING_PRESSES) must stay well above; and what the
// server stores of each game (its canonical file packed) against the whole file packed.
// Usage: server_shared_openings [SEEDS [BOTS]]
#include "identity.h"
#include "puzzle_bot.h"

#include "platform/i_video.h"
#include "puzzle/figures.h"
#include "puzzle/playback.h"
#include "save/replay_file.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

// The canonical log of the game in memory, as the server stores it.
static std::string canonical_of_game_in_memory()
{
    start_playback(input_log, game_seed);
    GameFigures figures;
    measure_playback(&figures, PLAYBACK_FRAME_CAP);
    return canonical_replay(input_log, playback_acted, game_seed, figures.score);
}

// Entries the two logs share from the start, and the presses among them.
static void shared_run(const std::string& a, const std::string& b, int* entries, int* presses)
{
    *entries = 0;
    *presses = 0;
    while (*entries < INPUT_LOG_FRAMES && a[static_cast<size_t>(*entries)] == b[static_cast<size_t>(*entries)]) {
        *presses += a[static_cast<size_t>(*entries)] != 0;
        (*entries)++;
    }
}

int main(int argc, char** argv)
{
    int seeds = argc > 1 ? std::atoi(argv[1]) : 8, bots = argc > 2 ? std::atoi(argv[2]) : 24;
    i_set_drawing(0);
    int worst_entries = 0, worst_presses = 0, pairs = 0;
    long long stored = 0, whole = 0, games_made = 0;
    std::vector<int> presses_seen;
    for (int s = 0; s < seeds; s++) {
        int seed = 1000003 * (s + 1);
        std::vector<std::string> games;
        for (int b = 0; b < bots; b++) {
            play_bot_game(seed, 7000u + static_cast<unsigned>(b), 500 + (b * 7919) % 12000, 200000);
            std::string file(REPLAY_FILE_BYTES, '\0');
            encode_replay(reinterpret_cast<unsigned char*>(file.data()));
            games.push_back(canonical_of_game_in_memory());
            stored += static_cast<long long>(pack_replay(games.back()).size());
            whole += static_cast<long long>(pack_replay(file).size());
            games_made++;
        }
        for (size_t i = 0; i < games.size(); i++) {
            for (size_t j = i + 1; j < games.size(); j++) {
                if (games[i] == games[j])
                    continue;  // one game twice: that is the same game, not two
                int entries, presses;
                shared_run(games[i], games[j], &entries, &presses);
                worst_entries = std::max(worst_entries, entries - COUNTDOWN_FRAMES);
                worst_presses = std::max(worst_presses, presses);
                presses_seen.push_back(presses);
                pairs++;
            }
        }
    }
    std::sort(presses_seen.begin(), presses_seen.end());
    int median = presses_seen.empty() ? 0 : presses_seen[presses_seen.size() / 2];
    int p99 = presses_seen.empty() ? 0 : presses_seen[presses_seen.size() * 99 / 100];
    std::printf("%d pairs of different games on %d seeds: longest shared opening %d steps after the countdown, "
                "%d presses (median %d, p99 %d); the server refuses %d\n",
                pairs, seeds, worst_entries, worst_presses, median, p99, OPENING_PRESSES);
    std::printf("stored per game: %lld bytes (its canonical file, zlib), %lld for the whole file (zlib), 36008 raw\n",
                stored / games_made, whole / games_made);
    return worst_presses >= OPENING_PRESSES ? 1 : 0;
}
