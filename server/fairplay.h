// Fair-play signals: how a game's presses were timed, read off its re-enactment frame by frame,
// and the judgement that flags a game no human hand could have played for the operator's review.
#pragma once

#include "puzzle/game.h"

#include <string>
#include <vector>

// The window of the sustained press rate, and the limits a human hand stays inside (see the
// thresholds in fairplay.cpp for where each comes from).
constexpr int PEAK_WINDOW_FRAMES = 300, BURST_INTERVAL_FRAMES = 12;

// What the signals found in one game. Frames are the game's own time, FRAMES_PER_SECOND a second.
struct FairPlaySignals {
    int presses = 0;              // frames of play on which the log's keys acted
    int peak_presses = 0;         // the most presses within any PEAK_WINDOW_FRAMES
    int settles = 0;              // times the field came to rest, ready for a move
    int first_frame_presses = 0;  // of those, presses on the first frame that could answer it
    int reaction_median = -1;     // frames from the field coming to rest to the next press, -1 none
    int burst_intervals = 0;      // intervals between presses shorter than BURST_INTERVAL_FRAMES
    int burst_spread = -1;        // their coefficient of variation in thousandths, -1 when none
    std::string flagged;          // why no human hand plays like this, "" when one could

    double peak_rate() const { return peak_presses * FRAMES_PER_SECOND / double{PEAK_WINDOW_FRAMES}; }  // presses a second
};

// Fed after every frame of a playback (measure_playback's extra callback): collects the presses
// and the moments the field comes to rest, from what the rules report of the frame.
class FairPlayMeter {
public:
    static void note_frame(int frame, void* meter);
    // The signals of the frames noted so far, judged.
    FairPlaySignals signals() const;

private:
    std::vector<int> press_frames_;
    std::vector<int> settle_frames_;
};

// Fills `signals->flagged` from its figures: "" for anything a human hand does.
void judge_fair_play(FairPlaySignals* signals);
