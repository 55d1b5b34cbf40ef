// The rules core, driven headless for one replay at a time.
#include "reenact.h"

#include "identity.h"
#include "puzzle/figures.h"
#include "puzzle/game.h"
#include "puzzle/playback.h"
#include "replay/replay_run.h"
#include "save/replay_file.h"

#include <chrono>
#include <cstring>
#include <mutex>

// The rules' globals belong to whoever holds this.
static std::mutex rules_in_use;

Reenactment reenact_replay(const std::string& bytes)
{
    Reenactment result{};
    FairPlayMeter meter;
    {
        std::lock_guard<std::mutex> hold(rules_in_use);
        auto start = std::chrono::steady_clock::now();
        decode_replay(reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
        result.seed = game_seed;
        result.stored_score = score;
        GameFigures figures;
        start_playback(input_log, game_seed);
        result.frames = measure_playback(&figures, PLAYBACK_FRAME_CAP, FairPlayMeter::note_frame, &meter);
        result.score = figures.score;
        result.largest_chain = figures.largest_chain;
        result.boosts = figures.boosts;
        result.clears = figures.clears;
        if (result.frames >= 0)
            result.canonical = canonical_replay(input_log, playback_acted, game_seed, figures.score);
        result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    result.signals = meter.signals();
    if (result.frames < 0)
        result.refused = "the replay never ends";
    else if (result.score != result.stored_score)
        result.refused = "the file claims a score of " + std::to_string(result.stored_score) +
                         " but its replay scores " + std::to_string(result.score);
    if (!result.refused.empty())
        result.canonical.clear();
    return result;
}
