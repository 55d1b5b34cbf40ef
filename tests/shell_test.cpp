// The frame loop: key counters, the scene table, the frame-rate text and the pacing schedule.
#include "test_support.h"

#include <gtest/gtest.h>

TEST(KeyHold, CountsConsecutiveFramesAndResetsOnAnythingButOne)
{
    unsigned char keys[256] = {};
    for (int& k : key_hold)
        k = 0;
    keys[KEY_Z] = 1;
    update_key_hold(keys);
    EXPECT_EQ(key_hold[KEY_Z], 1);
    update_key_hold(keys);
    EXPECT_EQ(key_hold[KEY_Z], 2);
    keys[KEY_Z] = 0x80;  // any byte but 1 counts as up
    update_key_hold(keys);
    EXPECT_EQ(key_hold[KEY_Z], 0);
    keys[KEY_Z] = 1;
    update_key_hold(keys);
    EXPECT_EQ(key_hold[KEY_Z], 1);
}
