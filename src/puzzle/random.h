// The game's seeded Mersenne Twister: the exact sequence every replay depends on.
#pragma once

// Refills the state from `seed` (its bit pattern as unsigned) and produces the first block of 624
// outputs: every game setup seeds it with the game's seed, start-up with the clock.
void seed_random(int seed);

// A whole number from 0 to n inclusive for 0 <= n <= 2147483646, by multiply-high;
// consumes exactly one 32-bit output.
int random_up_to(int n);

// The next 32-bit output of the stream (tests and random_up_to).
unsigned next_random_word(void);

// The state words from `seed`, before the first block is made (seed_random's first step; tests
// check the fill).
void fill_random_state(int seed);
// State word k (0..623) as it stands now; 0 outside the state. For tests.
unsigned random_state_word(int k);
