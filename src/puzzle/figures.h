// The figures of a whole game, read off its playback.
#pragma once

// What re-enacting one game shows.
struct GameFigures {
    int score;          // the final score of the re-enactment
    int largest_chain;  // the highest combo reached
    int boosts;         // BOOSTs started
    int clears;         // resolution steps that cleared at least one group
    int turns;          // quarter turns performed
    int play_frames;    // frames from the end of the countdown until time ran out
};

// The figures counted frame by frame while a game is played or played back.
struct FigureCount {
    GameFigures figures;
    int was_combo, was_boost, was_counting;  // the state after the frame before
    bool time_ran_out;
};
// Starts counting from the game's state now: its set-up.
void start_figure_count(FigureCount* count);
// Adds the frame just played, in which the turns of `keys` (LOG_* bits) were performed.
void count_frame_figures(FigureCount* count, int keys);

// After start_playback: plays the
// playback from its set-up to its end with play_to_end, reading the figures off the game state
// between frames, and calls `also_each_frame(frame, context)` (when given) after each of them, as
// play_to_end does. Returns the number of frames, or -1 when it was still running after
// `frame_cap` frames.
int measure_playback(GameFigures* figures, int frame_cap, void (*also_each_frame)(int frame, void* context) = nullptr,
                     void* context = nullptr);
