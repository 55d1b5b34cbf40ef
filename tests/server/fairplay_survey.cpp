// The fair-play signals measured on games programs play and on games paced like a human hand:
// the figures behind the limits in server/fairplay.cpp. Usage: server_fairplay_survey [GAMES]
// (20 of each kind by default), run by hand; it prints the spread of each signal by kind.
#include "puzzle_bot.h"

#include "platform/i_video.h"
#include "puzzle/figures.h"
#include "puzzle/playback.h"
#include "reenact.h"
#include "save/replay_file.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::string replay_bytes()
{
    std::string bytes(REPLAY_FILE_BYTES, '\0');
    encode_replay(reinterpret_cast<unsigned char*>(bytes.data()));
    return bytes;
}

// Sets the file's claimed score to what it re-enacts to, as an attacker would.
Reenactment honest_claim(std::string* bytes)
{
    Reenactment played = reenact_replay(*bytes);
    std::memcpy(bytes->data() + REPLAY_SCORE_OFFSET, &played.score, 4);
    return reenact_replay(*bytes);
}

// The splice attack: the opening of `game` (its first `keep` entries) with random endings, each
// entry pressing one key with chance 1 / `one_in`; the best of `tries` endings.
Reenactment best_splice(const std::string& game, int keep, int one_in, int tries, unsigned seed)
{
    Reenactment best{};
    best.score = -1;
    for (int t = 0; t < tries; t++) {
        std::string bytes = game;
        for (int entry = keep; entry < REPLAY_SEED_OFFSET; entry++) {
            seed = seed * 1103515245u + 12345u;
            unsigned roll = seed >> 8;
            bytes[entry] = static_cast<char>(roll % static_cast<unsigned>(one_in) == 0 ? 1 << (roll / 97 % 6) : 0);
        }
        Reenactment played = honest_claim(&bytes);
        if (played.refused.empty() && played.score > best.score)
            best = played;
    }
    return best;
}

struct Kind {
    const char* name;
    std::vector<FairPlaySignals> games;
};

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// Whether the signal kept (0 rate, 1 first frame, 2 regularity) flags the game on its own.
bool flagged_by(FairPlaySignals s, int kept)
{
    if (kept != 0)
        s.peak_presses = 0;
    if (kept != 1)
        s.settles = s.first_frame_presses = 0;
    if (kept != 2)
        s.burst_intervals = 0;
    judge_fair_play(&s);
    return !s.flagged.empty();
}

void report(const Kind& kind)
{
    std::vector<double> rate, first, reaction, spread;
    int flagged = 0, by[3] = {};
    for (const FairPlaySignals& s : kind.games) {
        for (int kept = 0; kept < 3; kept++)
            by[kept] += flagged_by(s, kept);
        rate.push_back(s.peak_rate());
        first.push_back(s.settles ? static_cast<double>(s.first_frame_presses) / s.settles : 0);
        reaction.push_back(s.reaction_median * 1000.0 / FRAMES_PER_SECOND);
        spread.push_back(s.burst_spread / 10.0);
        flagged += !s.flagged.empty();
    }
    auto range = [](const char* what, const std::vector<double>& v) {
        std::printf("  %-28s min %7.2f  median %7.2f  max %7.2f\n", what, *std::min_element(v.begin(), v.end()),
                    median(v), *std::max_element(v.begin(), v.end()));
    };
    std::printf("%s: %zu games, %d flagged (by the rate alone %d, the first frame alone %d, regularity alone %d)\n",
                kind.name, kind.games.size(), flagged, by[0], by[1], by[2]);
    range("peak presses a second (5 s)", rate);
    range("first-frame share", first);
    range("median reaction (ms)", reaction);
    range("burst interval spread (%)", spread);
    for (const FairPlaySignals& s : kind.games)
        if (!s.flagged.empty()) {
            std::printf("  e.g. flagged: %s\n", s.flagged.c_str());
            break;
        }
}

// Seconds to re-enact the game in memory `rounds` times, with the signals' meter or without.
double reenactment_seconds(int rounds, bool with_meter)
{
    auto start = std::chrono::steady_clock::now();
    for (int r = 0; r < rounds; r++) {
        FairPlayMeter meter;
        GameFigures figures;
        start_playback(input_log, game_seed);
        measure_playback(&figures, PLAYBACK_FRAME_CAP, with_meter ? FairPlayMeter::note_frame : nullptr, &meter);
        if (with_meter)
            meter.signals();
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv)
{
    int games = argc > 1 ? std::atoi(argv[1]) : 20;
    i_set_drawing(0);
    // A quicker hand: presses at least 4 frames apart (up to 15 a second), reactions from 150 ms.
    const HandPace fastest_hand = {9, 9, 3, 2};
    Kind kinds[] = {{"the bot (tools/puzzle_bot.h)", {}},
                    {"the bot at the pace of a hand", {}},
                    {"the bot at the pace of a quicker hand", {}},
                    {"a hand mashing 12 to 20 times a second all game", {}},
                    {"splice: a paced opening (50%), best of 100 random endings", {}},
                    {"splice: a paced opening (50%), best of 100 endings at 8 presses a second", {}},
                    {"splice: a paced opening (50%), best of 100 endings pressing on every step", {}}};
    for (int n = 0; n < games; n++) {
        int seed = 1000 + n * 7919;
        play_bot_game(seed, 11u + static_cast<unsigned>(n), 4000 + n * 1000, 200000);
        kinds[0].games.push_back(reenact_replay(replay_bytes()).signals);
        play_paced_bot_game(seed, 11u + static_cast<unsigned>(n), 30000, HUMAN_PACE, 200000);
        std::string paced = replay_bytes();
        Reenactment paced_game = reenact_replay(paced);
        kinds[1].games.push_back(paced_game.signals);
        play_paced_bot_game(seed, 11u + static_cast<unsigned>(n), 30000, fastest_hand, 200000);
        kinds[2].games.push_back(reenact_replay(replay_bytes()).signals);
        play_mashing_game(seed, 11u + static_cast<unsigned>(n), 3, 2, 200000);
        kinds[3].games.push_back(reenact_replay(replay_bytes()).signals);
        int keep = COUNTDOWN_FRAMES + (paced_game.frames - COUNTDOWN_FRAMES) / 2;
        kinds[4].games.push_back(best_splice(paced, keep, 3, 100, 7u + static_cast<unsigned>(n)).signals);
        kinds[5].games.push_back(best_splice(paced, keep, 8, 100, 9u + static_cast<unsigned>(n)).signals);
        kinds[6].games.push_back(best_splice(paced, keep, 1, 100, 5u + static_cast<unsigned>(n)).signals);
    }
    for (const Kind& kind : kinds)
        report(kind);
    play_bot_game(1000, 11, 30000, 200000);
    const int ROUNDS = 200;
    double alone = reenactment_seconds(ROUNDS, false), measured = reenactment_seconds(ROUNDS, true);
    std::printf("re-enacting a bot game of %d presses: %.3f ms alone, %.3f ms with the signals\n",
                reenact_replay(replay_bytes()).signals.presses, alone * 1000 / ROUNDS, measured * 1000 / ROUNDS);
    return 0;
}
