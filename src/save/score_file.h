// "save_data.dat": the best score and the three replay slot scores.
#pragma once

enum { REPLAY_SLOTS = 3, SCORE_FILE_BYTES = 16 };

inline constexpr char SCORE_FILE_NAME[] = "save_data.dat";

extern int hi_score;
extern int replay_scores[REPLAY_SLOTS];  // slot N is replay_scores[N - 1]

// Whether `points` beat the best score: asked by the result screen (its "HI SCORE!!" and the best
// it keeps) and by the result's sound.
inline bool beats_hi_score(int points) { return points > hi_score; }

// Reads the file into hi_score and replay_scores; a missing file leaves
// them as they are, a short one is taken as far as it holds whole values. Returns the bytes
// read, 0 or less when there was no file (the game's first start in this folder).
int read_save_data(void);
// As soon as a slot or the best score changes, and at the end:
// writes the four values, atomically (temporary file, flush, rename).
// Returns 0, or -1 when they could not be saved (said once on stderr).
int write_save_data(void);
