// The cursor, the quarter turns, and the input log that records and replays them.
#pragma once

// Bits of an input log entry.
enum { LOG_UP = 0x01, LOG_RIGHT = 0x02, LOG_DOWN = 0x04, LOG_LEFT = 0x08, LOG_Z = 0x10, LOG_X = 0x20 };
enum { LOG_KEYS = LOG_UP | LOG_RIGHT | LOG_DOWN | LOG_LEFT | LOG_Z | LOG_X };

// Called by the live game frame when no clear animation runs, with the LOG_* bits of the keys
// pressed this frame: moves, turns and records them (on the first frame of a step; later frames
// of a falling step keep their presses for the next step's first frame, when playback performs
// them too).
void live_controls(int pressed_now);
// Called by both game setups and by the clear animation: presses made on later frames of a
// falling step wait for the next step; none carries into another game or past a clear.
void forget_waiting_presses(void);
// Called by the playback frame when no clear animation runs: decodes and consumes the log
// entry of play_frame and performs the same actions.
void replay_controls(void);

// The quarter turns of the four cells under the cursor (colours only).
void turn_clockwise(void);
void turn_counter_clockwise(void);
