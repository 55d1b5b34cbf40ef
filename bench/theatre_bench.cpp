// Replay theatre speed: seeking a playback back to any frame, and opening a history of 250 games
// the first time (every game re-enacted) and again from its index.
#include "puzzle_golden.h"
#include "test_support.h"

#include "puzzle/game.h"
#include "save/history.h"
#include "screens/playback_screen.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

const int HISTORY_GAMES = 250;

GoldenReplay boost_game;

void load_boost_game(void)
{
    static bool loaded = false;
    if (!loaded) {
        enter_scratch_dir(false);
        read_golden_replay(std::string(VIREEL_SOURCE_DIR) + "/tests/golden/boost_game.replay", boost_game);
        i_set_drawing(0);  // the rules' share; a drawn frame is the screens benchmark's
        loaded = true;
    }
    decode_replay(boost_game.bytes, boost_game.size);
    open_playback();
}

// Back to the first frame, a quarter, the middle and the last frame of a whole BOOST game: each
// seek re-enacts from the set-up.
void BM_SeekBack(benchmark::State& state)
{
    load_boost_game();
    int target = static_cast<int>(static_cast<long long>(transport_length) * state.range(0) / 4);
    for (auto _ : state) {
        seek_playback(target);
        benchmark::DoNotOptimize(score);
    }
    state.counters["frame"] = target;
}
BENCHMARK(BM_SeekBack)->Arg(0)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMicrosecond);

// A history folder of `games` games: the golden BOOST game under that many history names (hard
// links to one copy, so thousands take no room).
std::string make_history(int games = HISTORY_GAMES)
{
    load_boost_game();
    fs::remove_all("history");
    fs::create_directories("history");
    fs::path first;
    for (int i = 0; i < games; i++) {
        char name[HISTORY_NAME_MAX];
        history_file_name(1797455073LL + 3600LL * i, 1000 + i, name, sizeof name);
        if (i == 0)
            fs::copy_file(std::string(VIREEL_SOURCE_DIR) + "/tests/golden/boost_game.replay", first = fs::path("history") / name);
        else
            fs::create_hard_link(first, fs::path("history") / name);
    }
    return "history";
}

void BM_OpenHistoryCold(benchmark::State& state)
{
    std::string folder = make_history();
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove(fs::path(folder) / HISTORY_INDEX_NAME);
        state.ResumeTiming();
        benchmark::DoNotOptimize(list_history(folder.c_str(), measure_replay_file, 1));
    }
    state.counters["games"] = history_game_count;
}
BENCHMARK(BM_OpenHistoryCold)->Unit(benchmark::kMillisecond);

// Opening a folder its index describes, of the games the game keeps (250) and of thousands copied in.
void BM_OpenHistoryFromIndex(benchmark::State& state)
{
    std::string folder = make_history(static_cast<int>(state.range(0)));
    list_history(folder.c_str(), measure_replay_file, 1);
    for (auto _ : state)
        benchmark::DoNotOptimize(list_history(folder.c_str(), measure_replay_file, 1));
    state.counters["games"] = history_game_count;
}
BENCHMARK(BM_OpenHistoryFromIndex)->Arg(HISTORY_GAMES)->Arg(5000)->Unit(benchmark::kMillisecond);

// What the history browser does in the frame it opens before it describes any game: the names
// read and sorted, the index read (the describing follows in slices of a few milliseconds a frame).
void BM_StartHistoryListing(benchmark::State& state)
{
    std::string folder = make_history(static_cast<int>(state.range(0)));
    list_history(folder.c_str(), measure_replay_file, 1);
    for (auto _ : state) {
        benchmark::DoNotOptimize(start_history_listing(folder.c_str(), measure_replay_file, 1));
        state.PauseTiming();
        while (describe_pending_history_game())
            continue;
        state.ResumeTiming();
    }
    state.counters["games"] = history_game_count;
}
BENCHMARK(BM_StartHistoryListing)->Arg(HISTORY_GAMES)->Arg(5000)->Unit(benchmark::kMillisecond);

}  // namespace
