// The frame loop: key counters, the scene table, the quit pass, the frame-rate text and the pacing schedule.
#include "test_support.h"

#include "save/file_io.h"
#include "save/score_file.h"
#include "screens/title.h"
#include "shell/settings.h"

#include <gtest/gtest.h>

#include <fstream>
#include <vector>

TEST(KeyHold, CountsConsecutiveFramesAndResetsOnAnythingButOne)
{
    unsigned char keys[KEY_COUNT] = {};
    for (int& k : key_hold)
        k = 0;
    struct Step {
        unsigned char byte;
        int expect;
    };
    // Down from frame k counts 1, 2, ...; any byte but exactly 1 counts as up; a new press counts 1.
    const Step steps[] = {{1, 1}, {1, 2}, {1, 3}, {0, 0}, {1, 1}, {0x80, 0}, {2, 0}, {1, 1}, {1, 2}};
    for (const Step& step : steps) {
        keys[KEY_Z] = step.byte;
        update_key_hold(keys);
        EXPECT_EQ(key_hold[KEY_Z], step.expect);
        EXPECT_EQ(key_pressed(KEY_Z), step.expect == 1);
    }
}

class Loop : public ::testing::Test {
protected:
    void SetUp() override
    {
        enter_scratch_dir(true);
        null_set_clock(1000);
        null_release_all_keys();
        ASSERT_EQ(game_start(), 0);
        null_reset_sleep_log();
    }
    void TearDown() override
    {
        game_settings.show_fps = 0;
        game_shutdown();
    }
};

TEST_F(Loop, StartsOnTheTitleWithTheFrameRateUnmeasured)
{
    EXPECT_EQ(scene, SCENE_TITLE);
    EXPECT_EQ(fps_value, 0.0f);
    EXPECT_EQ(fps_frame_count, 0);
}

TEST_F(Loop, UnusedAndUnknownScenesRunNoScreenButFinishTheFrame)
{
    for (int value : {7, 9, 12, -1, 1000}) {
        scene = value;
        int presented = null_presented_frames();
        EXPECT_EQ(game_pass(), 0) << value;
        EXPECT_EQ(scene, value);
        EXPECT_EQ(null_presented_frames(), presented + 1) << value;
    }
}

TEST_F(Loop, QuitSceneEndsTheLoopAtTheTopOfTheNextPassAfterReadingKeys)
{
    scene = SCENE_QUIT;
    hold_keys({KEY_X});
    int presented = null_presented_frames();
    EXPECT_EQ(game_pass(), 1);
    EXPECT_EQ(key_hold[KEY_X], 1);  // keys were read before the loop ended
    EXPECT_EQ(null_presented_frames(), presented);
}

TEST_F(Loop, ClosingTheWindowEndsTheLoopAndShutdownWritesTheScoreFile)
{
    hi_score = 321;
    replay_scores[2] = 70000;
    null_close_window();
    EXPECT_EQ(game_pass(), 1);
    game_shutdown();
    std::ifstream file("save_data.dat", std::ios::binary);
    unsigned char bytes[17] = {};
    file.read(reinterpret_cast<char*>(bytes), sizeof bytes);
    EXPECT_EQ(file.gcount(), 16);
    EXPECT_EQ(get_le32(bytes), 321);
    EXPECT_EQ(get_le32(bytes + 12), 70000) << "slot 3 is the last value";
    SetUp();  // TearDown shuts down again
}

TEST_F(Loop, FrameRateIsFirstMeasuredInPass61)
{
    scene = 9;
    for (int pass = 1; pass <= 60; pass++) {
        game_pass();
        ASSERT_EQ(fps_value, 0.0f) << pass;
    }
    game_pass();
    EXPECT_FLOAT_EQ(fps_value, 60.0f);  // the paced passes took exactly 1000 ms
    EXPECT_EQ(fps_frame_count, 1);
}

TEST_F(Loop, PacingFollowsTheScheduleFromTheLastStamp)
{
    scene = 9;
    std::vector<int> sleeps;
    for (int pass = 1; pass <= 4; pass++) {
        null_reset_sleep_log();
        game_pass();
        sleeps.push_back(null_last_sleep_ms());
    }
    // Targets 16, 33, 50, 66 ms after the stamp taken at 1000.
    EXPECT_EQ(sleeps, (std::vector<int>{16, 17, 17, 16}));
    EXPECT_EQ(i_clock_ms(), 1066);
}

// A frame up to two frames late is caught up by the frames after it; a stall of longer (a window
// minimised or out of focus for seconds) starts the schedule again, instead of a burst of passes
// back to back that would race the game through everything it missed.
TEST_F(Loop, ALateFrameIsCaughtUpAndAStallRestartsTheSchedule)
{
    struct Case {
        const char* what;
        int clock_after_first;  // the stamp is taken at 1000 and the first pass sleeps to 1016
        std::vector<int> sleeps;  // of passes 2, 3, 4, 5
    };
    const Case cases[] = {
        // Pass 2 is due at 1033, two frames before 1066; passes 3 and 4 are due by then too.
        {"two frames late", 1066, {0, 0, 0, 17}},
        // Any later, pass 2 runs at once and the schedule starts again from it.
        {"just over two frames late", 1067, {0, 16, 17, 17}},
        {"a stall of ten seconds", 11016, {0, 16, 17, 17}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        scene = 9;
        game_pass();
        null_set_clock(c.clock_after_first);
        std::vector<int> sleeps;
        for (int pass = 2; pass <= 5; pass++) {
            null_reset_sleep_log();
            game_pass();
            sleeps.push_back(null_last_sleep_ms());
        }
        EXPECT_EQ(sleeps, c.sleeps);
        game_shutdown();
    }
    SetUp();  // TearDown shuts down again
}

// Pixels of one colour in the frame-rate text's corner after a pass.
static int frame_rate_pixels(int color)
{
    int count = 0;
    for (int y = 445; y < 462; y++)
        for (int x = 570; x < 640; x++)
            count += i_screen_pixel(x, y) == color;
    return count;
}

TEST_F(Loop, PacingAndTheFrameRateCarryOnAcrossTheClockWrap)
{
    // The 31-bit millisecond clock wraps to 0 after about 24.8 days; a frame around it sleeps
    // no more than a frame (a slow frame over the wrap once asked for a 24-day sleep), and the
    // rate measured over it stays about 60.
    struct Case {
        int start;
        int slow_first_frame_ms;  // how much longer than due the first frame took
        const char* name;
    };
    const Case cases[] = {
        {0x7FFFFFFF - 500, 0, "wrap half-way through a measure"},
        {0x7FFFFFFF - 5, 0, "wrap after the first frame"},
        {0x7FFFFFFF - 100, 150, "a slow frame over the wrap"},
    };
    for (const Case& c : cases) {
        SetUp();
        null_set_clock(c.start);
        scene = 9;
        for (int pass = 1; pass <= 3 * 60 + 1; pass++) {
            null_reset_sleep_log();
            game_pass();
            ASSERT_LE(null_last_sleep_ms(), 17) << c.name << ", pass " << pass;
            if (pass == 1)  // the clock goes round like the real one: modulo 2^31
                null_set_clock(static_cast<int>((static_cast<unsigned>(i_clock_ms()) + c.slow_first_frame_ms) & 0x7FFFFFFFu));
        }
        EXPECT_NEAR(fps_value, 60.0f, 0.5f) << c.name;
        EXPECT_LT(i_clock_ms(), 4000) << c.name << ": the clock went round";
        game_shutdown();
    }
    SetUp();  // TearDown shuts down again
}

TEST_F(Loop, FrameRateTextIsRedInGameScenesAndOrangeElsewhere)
{
    game_settings.show_fps = 1;  // off unless the player sets it
    struct Case {
        int scene;
        bool red;
    };
    const Case cases[] = {{SCENE_PAUSE, true}, {9, false}, {SCENE_RESULT, false}, {SCENE_HELP, false}};
    for (const Case& c : cases) {
        scene = c.scene;
        game_pass();
        EXPECT_EQ(frame_rate_pixels(0xFF0000) > 0, c.red) << c.scene;
        EXPECT_EQ(frame_rate_pixels(0xFFAA00) > 0, !c.red) << c.scene;
    }
}

TEST_F(Loop, FrameThatStartsAGameAlreadyShowsTheGameColour)
{
    game_settings.show_fps = 1;  // off unless the player sets it
    while (title_frame <= 331)
        game_pass();
    title_choice = 1;
    hold_keys({KEY_Z});
    game_pass();
    ASSERT_EQ(scene, SCENE_PLAY);
    EXPECT_GT(frame_rate_pixels(0xFF0000), 0);
}
