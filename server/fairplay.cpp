// The fair-play signals of a re-enacted game and the limits of a human hand they are judged by.
#include "fairplay.h"

#include "puzzle/clock.h"
#include "puzzle/events.h"
#include "puzzle/game.h"
#include "puzzle/playback.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// What no human hand does, each limit well beyond the published records, so that an honest
// player, however fast, is never flagged:
// - Sustained rate: the fastest tappers press one button 16 times a second for a moment; rhythm-
//   game players rolling four fingers over four keys reach 30 in bursts. Over a whole 5 seconds
//   nobody keeps more than 30.
// - The first frame: a hand answers what it sees after 100 ms at the very least (a false start
//   in sprinting), so a press on the frame right after the field came to rest (17 ms) is chance:
//   one rest in two at most, for hands pressing 30 times a second without pause. A game is
//   flagged when even those hands would press on so many first frames less than once in 10^9.
// - Regularity: the steadiest drummers keep intervals within 2 to 5 % (their standard deviation
//   over the mean); in 60 frames a second, fast presses drift by a frame at least that often.
const int PEAK_PRESSES_LIMIT = 30 * PEAK_WINDOW_FRAMES / FRAMES_PER_SECOND;
const double FIRST_FRAME_CHANCE = 0.5;
const double FIRST_FRAME_ODDS_LIMIT = 1e-9;
const int BURST_MIN_INTERVALS = 50;
const int BURST_SPREAD_LIMIT = 20;  // thousandths

// The chance of `hits` or more in `tries`, each hitting with chance `p`.
double chance_of_at_least(int hits, int tries, double p)
{
    double chance = 0;
    for (int i = hits; i <= tries; i++)
        chance += std::exp(std::lgamma(tries + 1.0) - std::lgamma(i + 1.0) - std::lgamma(tries - i + 1.0) +
                           i * std::log(p) + (tries - i) * std::log1p(-p));
    return chance;
}

int most_in_window(const std::vector<int>& frames, int window)
{
    int most = 0;
    size_t first = 0;
    for (size_t last = 0; last < frames.size(); last++) {
        while (frames[last] - frames[first] >= window)
            first++;
        most = std::max(most, static_cast<int>(last - first + 1));
    }
    return most;
}

// Each rest of the field against the first press after it: the first-frame count and the median
// reaction.
void measure_reactions(const std::vector<int>& presses, const std::vector<int>& settles, FairPlaySignals* signals)
{
    std::vector<int> reactions;
    for (int settle : settles) {
        auto next = std::upper_bound(presses.begin(), presses.end(), settle);
        if (next == presses.end())
            continue;
        reactions.push_back(*next - settle);
        signals->first_frame_presses += *next == settle + 1;
    }
    if (reactions.empty())
        return;
    std::nth_element(reactions.begin(), reactions.begin() + reactions.size() / 2, reactions.end());
    signals->reaction_median = reactions[reactions.size() / 2];
}

// The coefficient of variation of the intervals between presses in bursts.
void measure_bursts(const std::vector<int>& presses, FairPlaySignals* signals)
{
    double sum = 0, squares = 0;
    for (size_t i = 1; i < presses.size(); i++) {
        int interval = presses[i] - presses[i - 1];
        if (interval >= BURST_INTERVAL_FRAMES)
            continue;
        signals->burst_intervals++;
        sum += interval;
        squares += static_cast<double>(interval) * interval;
    }
    if (signals->burst_intervals == 0)
        return;
    double mean = sum / signals->burst_intervals;
    double variance = std::max(0.0, squares / signals->burst_intervals - mean * mean);
    signals->burst_spread = static_cast<int>(std::lround(1000 * std::sqrt(variance) / mean));
}

}  // namespace

void FairPlayMeter::note_frame(int frame, void* meter)
{
    FairPlayMeter& m = *static_cast<FairPlayMeter*>(meter);
    if (playback_keys != 0)
        m.press_frames_.push_back(frame);
    bool came_to_rest = (rule_events & EVENT_LANDED) && clear_wait == 0;
    if ((rule_events & EVENT_START) || (came_to_rest && !time_is_up()))
        m.settle_frames_.push_back(frame);
}

FairPlaySignals FairPlayMeter::signals() const
{
    FairPlaySignals signals;
    signals.presses = static_cast<int>(press_frames_.size());
    signals.peak_presses = most_in_window(press_frames_, PEAK_WINDOW_FRAMES);
    signals.settles = static_cast<int>(settle_frames_.size());
    measure_reactions(press_frames_, settle_frames_, &signals);
    measure_bursts(press_frames_, &signals);
    judge_fair_play(&signals);
    return signals;
}

void judge_fair_play(FairPlaySignals* s)
{
    char why[160];
    if (s->peak_presses > PEAK_PRESSES_LIMIT) {
        std::snprintf(why, sizeof why, "%d presses within 5 seconds (%.1f a second)", s->peak_presses, s->peak_rate());
        s->flagged = why;
    } else if (chance_of_at_least(s->first_frame_presses, s->settles, FIRST_FRAME_CHANCE) < FIRST_FRAME_ODDS_LIMIT) {
        std::snprintf(why, sizeof why, "answered the field on the first frame it could %d times of %d",
                      s->first_frame_presses, s->settles);
        s->flagged = why;
    } else if (s->burst_intervals >= BURST_MIN_INTERVALS && s->burst_spread < BURST_SPREAD_LIMIT) {
        std::snprintf(why, sizeof why, "%d fast presses evenly spaced to %.1f %%", s->burst_intervals + 1,
                      s->burst_spread / 10.0);
        s->flagged = why;
    } else {
        s->flagged.clear();
    }
}
