// Makes the golden replays of the puzzle tests: scripted live games kept as replay files, each
// with the trace of its re-enactment. Usage: make_golden_replays OUTPUT_FOLDER
#include "puzzle_bot.h"

#include "platform/i_system.h"
#include "platform/i_video.h"
#include "puzzle/playback.h"
#include "puzzle/resolve.h"
#include "puzzle/trace.h"
#include "save/replay_file.h"
#include "shell/shell.h"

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

struct TraceFile {
    std::FILE* file;
    bool ok;
};

static void write_trace_line(int frame, void* context)
{
    TraceFile& trace = *static_cast<TraceFile*>(context);
    char line[TRACE_LINE_MAX];
    trace.ok = trace.ok && format_trace_line(line, sizeof line, frame) > 0 && std::fprintf(trace.file, "%s\n", line) > 0;
}

// The trace of the replay file at `replay_path`, re-enacted as every playback is.
static bool write_trace(const std::string& replay_path, const std::string& path)
{
    if (read_replay_path(replay_path.c_str(), nullptr) != REPLAY_FILE_BYTES)
        return false;
    TraceFile trace{std::fopen(path.c_str(), "w"), true};
    if (!trace.file)
        return false;
    start_playback(input_log, game_seed);
    play_to_end(PLAYBACK_FRAME_CAP, write_trace_line, &trace);
    return std::fclose(trace.file) == 0 && trace.ok;
}

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_golden_replays OUTPUT_FOLDER\n");
        return 2;
    }
    std::string folder = argv[1];
    for (const GoldenScript& script : scripts) {
        i_set_drawing(0);
        BotGameStats stats = play_bot_game(script.seed, script.bot_seed, script.seek_until, PLAYBACK_FRAME_CAP);
        int live_score = score;
        std::string base = folder + "/" + script.name;
        if (write_replay_path((base + ".replay").c_str()) != 0 || !write_trace(base + ".replay", base + ".trace")) {
            std::fprintf(stderr, "cannot write %s\n", base.c_str());
            return 1;
        }
        std::printf("%s: %d frames, score %d, %d clears (%d in BOOST), top combo %d, %d frames in BOOST\n",
                    script.name, stats.frames, live_score, stats.clears, stats.boost_clears, stats.top_combo,
                    stats.boost_steps);
    }
    return 0;
}
