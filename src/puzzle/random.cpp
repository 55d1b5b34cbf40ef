// The game's Mersenne Twister MT19937, seeded by a 69069 congruential fill, with a multiply-high bounded draw.
#include "puzzle/random.h"

#include <cstdint>

enum { MT_WORDS = 624, MT_MIDDLE = 397 };

static const uint32_t MT_MATRIX = 0x9908B0DFu;
static const uint32_t MT_UPPER_MASK = 0x80000000u;
static const uint32_t MT_LOWER_MASK = 0x7FFFFFFFu;
static const uint32_t SEED_MULTIPLIER = 69069u;

static uint32_t state_words[MT_WORDS];
static uint32_t tempered_words[MT_WORDS];  // the outputs of the current block
static int next_index = MT_WORDS;          // MT_WORDS: the block is used up

static uint32_t temper(uint32_t y)
{
    y ^= y >> 11;
    y ^= (y << 7) & 0x9D2C5680u;
    y ^= (y << 15) & 0xEFC60000u;
    y ^= y >> 18;
    return y;
}

// One word of the recurrence: word k from itself, its successor and the word MT_MIDDLE on.
static uint32_t twist(uint32_t word, uint32_t successor, uint32_t middle)
{
    uint32_t y = (word & MT_UPPER_MASK) | (successor & MT_LOWER_MASK);
    return middle ^ (y >> 1) ^ ((y & 1u) ? MT_MATRIX : 0u);
}

// The whole block in place, in ascending order: from word 227 on the recurrence already reads
// words replaced earlier in this pass, and word 623 reads the new word 0.
static void regenerate_block(void)
{
    int k = 0;
    for (; k < MT_WORDS - MT_MIDDLE; k++)
        state_words[k] = twist(state_words[k], state_words[k + 1], state_words[k + MT_MIDDLE]);
    for (; k < MT_WORDS - 1; k++)
        state_words[k] = twist(state_words[k], state_words[k + 1], state_words[k + MT_MIDDLE - MT_WORDS]);
    state_words[k] = twist(state_words[k], state_words[0], state_words[MT_MIDDLE - 1]);
    for (int k = 0; k < MT_WORDS; k++)
        tempered_words[k] = temper(state_words[k]);
    next_index = 0;
}

// Each state word takes the upper halves of two consecutive congruential values.
void fill_random_state(int seed)
{
    uint32_t s = static_cast<uint32_t>(seed);
    for (int k = 0; k < MT_WORDS; k++) {
        uint32_t high = s & 0xFFFF0000u;
        s = SEED_MULTIPLIER * s + 1u;
        state_words[k] = high | (s >> 16);
        s = SEED_MULTIPLIER * s + 1u;
    }
}

unsigned random_state_word(int k) { return k >= 0 && k < MT_WORDS ? state_words[k] : 0u; }

void seed_random(int seed)
{
    fill_random_state(seed);
    regenerate_block();
}

unsigned next_random_word(void)
{
    if (next_index >= MT_WORDS)
        regenerate_block();
    return tempered_words[next_index++];
}

// floor(r * (n + 1) / 2^32): no division and no rejection, one output per call whatever n is.
// n + 1 wraps in 32 bits first, so n = 2147483647 multiplies by -2^31.
int random_up_to(int n)
{
    uint32_t r = next_random_word();
    int32_t m = static_cast<int32_t>(static_cast<uint32_t>(n) + 1u);
    int64_t p = static_cast<int64_t>(r) * static_cast<int64_t>(m);
    return static_cast<int>(p >> 32);
}
