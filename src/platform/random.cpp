// The game's Mersenne Twister MT19937, seeded by a 69069 congruential fill, with a multiply-high bounded draw.
#include "platform/random.h"

// Stub until the generator lands.
int seed_random(int) { return 0; }
int random_up_to(int) { return 0; }
unsigned next_random_word(void) { return 0; }
