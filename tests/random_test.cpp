// The seeded generator: the exact words and bounded draws that every stored replay depends on.
#include "puzzle/random.h"

#include <gtest/gtest.h>

#include <vector>

// The words fit a sequence x -> 69069x + 1 whose high halves are packed in pairs. Seed 1 has the
// high half 0 and the next value, 69070, has 1, which makes word 0; it is not a copy of the seed.
TEST(Random, SeedFillUsesTheCongruentialHalves)
{
    fill_random_state(1);
    EXPECT_EQ(random_state_word(0), 0x00000001u);
    EXPECT_EQ(random_state_word(1), 0x1C59C359u);
    EXPECT_EQ(random_state_word(2), 0x2E13E723u);
}

TEST(Random, WordsOfTheFirstTwoBlocksAfterSeedZero)
{
    seed_random(0);
    std::vector<unsigned> words;
    for (int i = 0; i < 625; i++)
        words.push_back(next_random_word());
    EXPECT_EQ(words[0], 0x1C75C7C9u);
    EXPECT_EQ(words[1], 0xDA9649C5u);
    EXPECT_EQ(words[2], 0x84E243E5u);
    EXPECT_EQ(words[623], 0x35A2B6DFu);
    EXPECT_EQ(words[624], 0x50C6B262u);  // first word of the regenerated block
}

// The results fit word x (n + 1) / 2^32, rounded down. The first word after seed 0, 0x1C75C7C9, is
// about 0.111 of 2^32, which gives 1 for n = 8 and 0 for n = 4.
TEST(Random, BoundedDrawsFromKnownSeeds)
{
    struct Case {
        int seed;
        int n;
        std::vector<int> expected;
    };
    const Case cases[] = {
        {0, 8, {1, 7, 4, 5, 5, 2, 2, 7, 0, 6, 1, 0}},
        {0, 4, {0, 4, 2, 3, 3, 1, 1, 4, 0, 3, 0, 0}},
        {123456789, 8, {4, 5, 1, 2, 4, 6, 5, 0, 4, 6, 4, 4}},
    };
    for (const Case& c : cases) {
        seed_random(c.seed);
        std::vector<int> got;
        for (size_t i = 0; i < c.expected.size(); i++)
            got.push_back(random_up_to(c.n));
        EXPECT_EQ(got, c.expected) << "seed " << c.seed << " n " << c.n;
    }
}

TEST(Random, ReseedingRestartsTheSequenceWhateverWasDrawn)
{
    seed_random(77);
    unsigned first = next_random_word();
    // A thousand draws run past the first block of 624 words, so reseeding must restore the
    // position as well as the state.
    for (int i = 0; i < 1000; i++)
        next_random_word();
    seed_random(77);
    EXPECT_EQ(next_random_word(), first);
}

TEST(Random, EveryDrawConsumesOneWordWhateverTheRange)
{
    seed_random(5);
    next_random_word();
    next_random_word();
    unsigned third = next_random_word();
    seed_random(5);
    // Only 0 is possible here, yet the draw must still use up a word, or later draws would shift.
    EXPECT_EQ(random_up_to(0), 0);
    EXPECT_EQ(random_up_to(-1), 0);  // m = 0
    EXPECT_EQ(next_random_word(), third);
}

TEST(Random, DrawsStayInRangeAndLimitsFollowTheWrap)
{
    seed_random(42);
    for (int i = 0; i < 5000; i++) {
        int v = random_up_to(8);
        ASSERT_GE(v, 0);
        ASSERT_LE(v, 8);
    }
    for (int i = 0; i < 200; i++) {
        int v = random_up_to(2147483647);  // n + 1 wraps: values from -2^31 to 0
        ASSERT_LE(v, 0);
        int w = random_up_to(-5);  // values from n + 1 to 0
        ASSERT_GE(w, -4);
        ASSERT_LE(w, 0);
    }
}
