// What a playback shows of a game: the keys each frame performed, and the figures of a whole game.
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

// The log entries a playback frame may perform, noted before it runs.
struct LogWatch {
    int step;        // play_frame before the frame
    int entries[2];  // input_log at that step and the next (0 outside the log)
};

// Called before a playback frame (the theatre, the figures, the renderer's input display).
void watch_log(LogWatch* watch);
// Called after that frame: the LOG_* bits of the entry it performed, 0 when the controls did not
// run or the entry was empty. (The controls decode the entry of the step the frame ends on,
// which the resolution may have just advanced by one; a decoded entry changes.)
int log_keys_performed(const LogWatch* watch);

// Called by the history and `vireel-replay stats` once input_log and game_seed hold a replay:
// sets up the playback and plays it to its end with Z held, rules only, reading the figures off
// the game state between frames. Returns the number of frames, or -1 when it was still running
// after `frame_cap` frames.
int measure_loaded_replay(GameFigures* figures, int frame_cap);
