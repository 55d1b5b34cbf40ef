// Makes the golden replays of the puzzle tests: scripted live games kept as replay files, each
// with the trace of its re-enactment. Usage: make_golden_replays OUTPUT_FOLDER
#include "../tests/puzzle_bot.h"
#include "../tests/puzzle_golden.h"

#include "platform/null/i_null.h"
#include "puzzle/resolve.h"

#include <cstdio>
#include <string>

// Each golden game: its clock seed, the bot's seed, and how long the bot looks for clears.
struct GoldenScript {
    const char* name;
    int seed;
    unsigned bot_seed;
    int seek_until;
};
static const GoldenScript scripts[] = {
    {"boost_game", 20240611, 17, 3000},
    {"wander_game", 777, 5, 0},
};

struct GameStats {
    int frames, top_combo, boost_steps, clears, boost_clears;
};

static GameStats play_live(const GoldenScript& script, GoldenReplay& replay)
{
    GameStats stats{};
    i_set_drawing(0);
    for (int& k : key_hold)
        k = 0;
    null_set_clock(script.seed);
    new_live_game();
    scene = SCENE_PLAY;
    PuzzleBot bot = make_bot(script.bot_seed, script.seek_until);
    while (scene == SCENE_PLAY && stats.frames < GOLDEN_FRAME_LIMIT) {
        unsigned char keys[256];
        bot_keys(bot, keys);
        update_key_hold(keys);
        int wait_before = clear_wait;
        live_game_frame();
        stats.frames++;
        stats.top_combo = combo > stats.top_combo ? combo : stats.top_combo;
        stats.boost_steps += boost_active;
        bool cleared = clear_wait == CLEAR_ANIMATION_FRAMES - 1 && wait_before == 0;
        stats.clears += cleared;
        stats.boost_clears += cleared && boost_active;
    }
    std::memcpy(replay.log, input_log, INPUT_LOG_FRAMES);
    replay.seed = game_seed;
    replay.score = score;
    return stats;
}

static bool write_trace(const std::string& path, const GoldenReplay& replay)
{
    std::FILE* f = std::fopen(path.c_str(), "w");
    if (!f)
        return false;
    char line[TRACE_LINE_MAX];
    bool ok = true;
    reenact_golden_replay(replay, [&](int frame) {
        ok = ok && format_trace_line(line, sizeof line, frame) > 0 && std::fprintf(f, "%s\n", line) > 0;
    });
    return std::fclose(f) == 0 && ok;
}

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_golden_replays OUTPUT_FOLDER\n");
        return 2;
    }
    std::string folder = argv[1];
    for (const GoldenScript& script : scripts) {
        static GoldenReplay replay;
        GameStats stats = play_live(script, replay);
        std::string base = folder + "/" + script.name;
        if (!write_golden_replay(base + ".replay", replay) || !write_trace(base + ".trace", replay)) {
            std::fprintf(stderr, "cannot write %s\n", base.c_str());
            return 1;
        }
        std::printf("%s: %d frames, score %d, %d clears (%d in BOOST), top combo %d, %d frames in BOOST\n",
                    script.name, stats.frames, replay.score, stats.clears, stats.boost_clears, stats.top_combo,
                    stats.boost_steps);
    }
    return 0;
}
