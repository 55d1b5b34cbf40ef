// The rank of a game and a page of the board on a board of a million players, through the
// server's own statements: `server_rank_board migrate URL` makes the schema, the script fills it
// (bench/rank_board.sh), `server_rank_board measure URL PLAYERS` times the queries.
#include "database.h"
#include "store.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

enum { SAMPLES = 2000, PAGE_ROWS = 50 };

// Milliseconds of each call, then the median and the 99th percentile printed.
template <class Call>
static void time_calls(const char* what, Call call)
{
    std::vector<double> ms;
    for (int k = 0; k < SAMPLES; k++) {
        auto start = std::chrono::steady_clock::now();
        call(k);
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(ms.begin(), ms.end());
    std::printf("  %-44s p50 %.3f ms  p99 %.3f ms  max %.3f ms\n", what, ms[SAMPLES / 2], ms[SAMPLES * 99 / 100],
                ms.back());
}

static int measure(const std::string& url, long long players)
{
    use_database(open_database(url));
    std::mt19937_64 random(7);
    std::uniform_int_distribution<long long> any_game(1, players);
    std::vector<GameRow> games;
    for (int k = 0; k < SAMPLES; k++) {
        std::optional<GameRow> game = game_with_id(any_game(random));
        if (!game) {
            std::fprintf(stderr, "server_rank_board: the board is not filled\n");
            return 1;
        }
        games.push_back(*game);
    }
    long long checked = rank_on_board("all", games[0]);
    std::printf("%s, %lld players (a game of score %lld ranks %lld)\n", url.substr(0, url.find(':')).c_str(), players,
                games[0].score, checked);
    time_calls("rank of a game (RANK_OF)", [&](int k) { rank_on_board("all", games[static_cast<size_t>(k)]); });
    std::uniform_int_distribution<long long> top_offset(0, 1000);
    time_calls("a page of 50 in the first 1,000 (with its total)", [&](int) { ranking_page("all", PAGE_ROWS, top_offset(random)); });
    std::uniform_int_distribution<long long> any_offset(0, players - PAGE_ROWS);
    time_calls("a page of 50 anywhere", [&](int) { ranking_page("all", PAGE_ROWS, any_offset(random)); });
    return 0;
}

int main(int argc, char** argv)
{
    if (argc >= 3 && std::strcmp(argv[1], "migrate") == 0) {
        open_database(argv[2])->migrate();
        return 0;
    }
    if (argc == 4 && std::strcmp(argv[1], "measure") == 0)
        return measure(argv[2], std::atoll(argv[3]));
    std::fprintf(stderr, "usage: server_rank_board migrate URL | measure URL PLAYERS\n");
    return 2;
}
