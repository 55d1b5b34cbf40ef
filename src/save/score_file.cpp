// Reading and writing "save_data.dat".
#include "save/score_file.h"

// Stub until the files land.
int hi_score;
int replay_scores[REPLAY_SLOTS];

void read_save_data(void) {}
void write_save_data(void) {}
