// Replay tool speed: verify of a corpus of varied replays per game, and a drawn playback frame.
#include "test_support.h"

#include "puzzle/game.h"
#include "puzzle/playback.h"
#include "replay/replay_commands.h"
#include "replay/replay_run.h"
#include "screens/playback_screen.h"
#include "save/replay_file.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

std::vector<std::string> corpus;  // replay files in a scratch folder
FILE* nowhere;                    // /dev/null, for the commands' printing

void write_replay(const std::string& path, const std::vector<unsigned char>& log, int seed)
{
    std::vector<unsigned char> bytes(REPLAY_FILE_BYTES, 0);
    std::memcpy(bytes.data(), log.data(), log.size());
    for (int i = 0; i < 4; i++)
        bytes[INPUT_LOG_FRAMES + i] = static_cast<unsigned char>(static_cast<unsigned>(seed) >> (8 * i));
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), REPLAY_FILE_BYTES);
}

// The golden replays (a BOOST game and a quiet one), and random logs from an idle player to
// one who presses a key every other step, each from its own seed.
void make_corpus(void)
{
    if (!corpus.empty())
        return;
    namespace fs = std::filesystem;
    enter_scratch_dir(true);
    nowhere = std::fopen("/dev/null", "w");
    for (const fs::directory_entry& entry : fs::directory_iterator(fs::path(VIREEL_SOURCE_DIR) / "tests/golden"))
        if (entry.path().extension() == ".replay")
            corpus.push_back(entry.path().string());
    const int presses_per_thousand[] = {0, 10, 100, 300, 500};
    unsigned state = 99;
    for (int density : presses_per_thousand) {
        std::vector<unsigned char> log(INPUT_LOG_FRAMES, 0);
        for (unsigned char& entry : log) {
            state = state * 1664525u + 1013904223u;
            if (static_cast<int>((state >> 8) % 1000) < density)
                entry = static_cast<unsigned char>(1u << ((state >> 28) % 6));
        }
        std::string path = "random" + std::to_string(density) + ".dat";
        write_replay(path, log, static_cast<int>(state));
        corpus.push_back(path);
    }
}

void BM_VerifyOneGame(benchmark::State& state)
{
    make_corpus();
    size_t next = 0;
    long frames = 0;
    for (auto _ : state) {
        const char* path = corpus[next].c_str();
        next = (next + 1) % corpus.size();
        benchmark::DoNotOptimize(replay_verify(&path, 1, nowhere, nowhere));
    }
    // The frames of one round of the corpus, for the speed against real time.
    for (const std::string& path : corpus) {
        ReplayFile file;
        const char* why = nullptr;
        load_replay(path.c_str(), &file, &why);
        frames += play_to_end(PLAYBACK_FRAME_CAP, nullptr, nullptr);
    }
    double frames_per_game = static_cast<double>(frames) / static_cast<double>(corpus.size());
    state.counters["frames_per_game"] = frames_per_game;
    state.counters["games_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["x_real_time"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * frames_per_game / FRAMES_PER_SECOND, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_VerifyOneGame)->Unit(benchmark::kMillisecond);

// One pass of a playback as the renderer makes it: cleared buffer, the replay frame with its
// field, pieces, animations and texts, and the frame-rate text.
void BM_RenderFrame(benchmark::State& state)
{
    make_corpus();
    null_set_clock(1000);
    game_start();
    i_set_drawing(1);
    fps_value = FRAMES_PER_SECOND;
    std::string boost_game = corpus[0];
    for (const std::string& path : corpus)
        if (path.find("boost") != std::string::npos)
            boost_game = path;
    ReplayFile file;
    const char* why = nullptr;
    for (auto _ : state) {
        if (scene != SCENE_REPLAY) {
            load_replay(boost_game.c_str(), &file, &why);
            scene = SCENE_REPLAY;
        }
        i_clear_screen();
        play_playback_frame(0, 1, true);
        draw_frame_rate();
        benchmark::DoNotOptimize(i_screen_pixels()[0]);
    }
    state.counters["frames_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    i_shutdown();
}
BENCHMARK(BM_RenderFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
