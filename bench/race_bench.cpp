// What a ghost costs: a live frame with and without a race (the ghost's picture and panel
// included), and recording a ghost, on the golden BOOST game; allocations a frame too.
#include "test_support.h"

#include "puzzle/clock.h"
#include "puzzle/game.h"
#include "save/file_io.h"
#include "save/replay_file.h"
#include "screens/ghost_panel.h"
#include "screens/race.h"
#include "screens/takeover.h"

#include "allocation_count.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

unsigned char golden[REPLAY_FILE_BYTES];

void start_once(void)
{
    static bool started = false;
    if (started)
        return;
    std::string path = std::string(VIREEL_SOURCE_DIR) + "/tests/golden/boost_game.replay";
    read_whole_file(path.c_str(), golden, REPLAY_FILE_BYTES);
    enter_scratch_dir();
    game_start();
    finish_loading();
    started = true;
}

// A live game on the golden game's seed, raced against it or not, past its countdown (the
// frames of play are measured); nobody presses a key, and a game whose time is up starts again.
void start_game(bool race)
{
    decode_replay(golden, REPLAY_FILE_BYTES);
    if (race) {
        race_loaded_replay();
    } else {
        race_running = 0;
        live_kind = HISTORY_PLAIN;
        scene = SCENE_PLAY;
        new_live_game(game_seed);
    }
    for (int frame = 0; frame <= COUNTDOWN_FRAMES; frame++) {
        i_clear_screen();
        live_game_frame();
    }
}

void time_live_frames(benchmark::State& state, bool race)
{
    start_once();
    for (int& k : key_hold)
        k = 0;
    start_game(race);
    long before = mallocs;
    for (auto _ : state) {
        if (scene != SCENE_PLAY || time_is_up()) {
            state.PauseTiming();
            start_game(race);
            state.ResumeTiming();
        }
        i_clear_screen();
        live_game_frame();
        benchmark::DoNotOptimize(i_screen_pixels());
    }
    report_mallocs(state, before, "allocs_per_frame");
}

void BM_LiveFrame(benchmark::State& state) { time_live_frames(state, false); }
void BM_RaceFrame(benchmark::State& state) { time_live_frames(state, true); }

void BM_RecordGhost(benchmark::State& state)
{
    start_once();
    decode_replay(golden, REPLAY_FILE_BYTES);
    for (auto _ : state)
        record_ghost(input_log, game_seed);
    state.counters["frames"] = ghost_length;
}

}  // namespace

BENCHMARK(BM_LiveFrame);
BENCHMARK(BM_RaceFrame);
BENCHMARK(BM_RecordGhost)->Unit(benchmark::kMillisecond);
