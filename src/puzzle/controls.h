// The cursor, the quarter turns, and the input log that records and replays them.
#pragma once

// Bits of an input log entry.
enum { LOG_UP = 0x01, LOG_RIGHT = 0x02, LOG_DOWN = 0x04, LOG_LEFT = 0x08, LOG_Z = 0x10, LOG_X = 0x20 };
enum { LOG_KEYS = LOG_UP | LOG_RIGHT | LOG_DOWN | LOG_LEFT | LOG_Z | LOG_X, LOG_KEY_BITS = 6 };

// While no clear animation runs, with the LOG_* bits of the keys
// pressed this frame: moves, turns and records them on the first frame of a step, and returns
// the bits it performed. A press on a later frame of a falling step waits for the next step's
// first frame, the frame on which playback performs it too.
int live_controls(int pressed_now);
// At each game's set-up and at a clear: presses made on later frames of a
// falling step wait for the next step; none carries into another game or past a clear. Also
// forgets which entry the playback last decoded.
void forget_waiting_presses(void);
// While no clear animation runs, with the playback's log (never
// changed): decodes the entry of play_frame and performs every key it holds. Returns the LOG_*
// bits performed. An entry decoded again while play_frame stands still (pieces falling) is
// read six bits further on each time, so a recorded entry acts once per step.
int replay_controls(const unsigned char* log);
// The bits of the entry the last replay_controls decoded (log[play_frame]), in their places in
// the entry, whose keys changed the game: a key the playback never decoded, or a move against
// the field's edge, is not among them. The server keeps only these bits of a log.
extern int replay_bits_acted;
// Called when a playback is taken over where it stands: the live controls go on from the
// playback's place in the current step (a step whose entry the playback already performed takes
// new presses on its next step, as a live game would). Returns the bits of the current entry the
// playback performed so far (0xFF for all of it, 0 when it performed none).
int take_over_controls(void);

// The quarter turns of the four cells under the cursor (colours only).
void turn_clockwise(void);
void turn_counter_clockwise(void);
