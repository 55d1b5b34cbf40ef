// The clear animation (its drawing phases, the emptied list, time and BOOST on every frame) and the time-up wait.
#include "puzzle_support.h"

#include "screens/assets.h"
#include "screens/play_field.h"

#include <gtest/gtest.h>

#include <vector>

static const BoardPicture NINE_COLOR_STILL = {
    "012345", "345678", "678012", "012345", "345678", "678012",
    "012345", "345678", "678012", "012345", "345678", "678012"};

static int solid_image(int w, int h, unsigned argb)
{
    std::vector<unsigned> pixels(static_cast<size_t>(w) * h, argb);
    return i_make_image(w, h, pixels.data());
}

// Colour 3's pictures in plain colours: the whole piece red, break stage s a darker red with
// s in its green channel, the glow pure blue, so each pixel tells which picture lies there.
enum { PIECE_RED = 0xFF0000, GLOW_BLUE = 0x0000FF };
static int break_stage_color(int s) { return 0x800000 + (s + 1) * 0x000100; }

class ClearAnimation : public ::testing::Test {
protected:
    void SetUp() override
    {
        start_live_game(5);
        i_video_init();
        piece_tiles[3] = solid_image(40, 40, 0xFF000000u | PIECE_RED);
        for (int s = 0; s < 5; s++)
            break_tiles[3 + 9 * s] = solid_image(40, 40, 0xFF000000u | break_stage_color(s));
        effect_tiles[3] = solid_image(45, 15, 0xFF000000u | GLOW_BLUE);
        for (int c = 0; c < BOARD_COLUMNS; c++)
            for (int r = 0; r < BOARD_ROWS; r++)
                breaking[c][r] = COLOR_EMPTY;
    }
    void TearDown() override { i_video_shutdown(); }

    // One animation frame at w with the screen cleared first; the pixel at (x, y) afterwards.
    static int pixel_after_frame(int w, int x, int y)
    {
        i_clear_screen();
        clear_wait = w;
        draw_cleared_pieces();
        clear_animation_step();
        return i_screen_pixel(x, y);
    }
};

TEST_F(ClearAnimation, PiecesStandThenBreakInFiveStagesThenVanish)
{
    breaking[1][2] = 3;  // centred on (70, 100)
    struct Case {
        int w;
        int red_green;  // the pixel at the centre without its blue channel
    };
    const Case cases[] = {
        {60, PIECE_RED}, {41, PIECE_RED},
        {40, break_stage_color(0)}, {36, break_stage_color(0)}, {35, break_stage_color(1)},
        {31, break_stage_color(1)}, {30, break_stage_color(2)}, {26, break_stage_color(2)},
        {25, break_stage_color(3)}, {21, break_stage_color(3)}, {20, break_stage_color(4)},
        {16, break_stage_color(4)}, {15, 0}, {11, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pixel_after_frame(c.w, 70, 100) & 0xFFFF00, c.red_green) << "w " << c.w;
}

TEST_F(ClearAnimation, TheGlowGrowsFromNothingToThreePointTwoTimesItsSize)
{
    breaking[1][2] = 3;
    EXPECT_EQ(pixel_after_frame(40, 70, 100) & 0xFF, 0) << "scale 0 draws no glow";
    int blue = pixel_after_frame(35, 70, 100) & 0xFF;
    EXPECT_GT(blue, 170);  // added at 190 / 255
    EXPECT_LT(blue, 210);
    // At w = 16 the 45 x 15 glow covers 144 x 48 around the centre.
    EXPECT_EQ(pixel_after_frame(16, 70 + 65, 100) & 0xFF, blue);
    EXPECT_EQ(pixel_after_frame(16, 70, 100 + 20) & 0xFF, blue);
    EXPECT_EQ(pixel_after_frame(16, 70 + 80, 100) & 0xFF, 0);
    EXPECT_EQ(pixel_after_frame(16, 70, 100 + 30) & 0xFF, 0);
}

TEST_F(ClearAnimation, ALaterBreakTileCoversTheGlowOfAnEarlierCellAndBlendingEndsOff)
{
    breaking[1][2] = 3;
    int one_glow = pixel_after_frame(16, 70, 100) & 0xFF;
    breaking[2][2] = 3;  // the next cell to the right, drawn after (1, 2)
    EXPECT_EQ(pixel_after_frame(16, 110, 100) & 0xFF, one_glow) << "only its own glow";
    // A picture drawn afterwards replaces what lies under it instead of adding to it.
    int after = solid_image(4, 4, 0xFF000010u);
    i_draw_image(68, 98, after, IMAGE_TRANSPARENT);
    EXPECT_EQ(i_screen_pixel(69, 99), 0x000010);
}

TEST_F(ClearAnimation, TheListEmptiesAtTenAndEveryFrameIsAStepOfPlay)
{
    struct Case {
        int w;
        int boost;
        bool emptied;
    };
    const Case cases[] = {{11, 0, false}, {10, 0, true}, {9, 1, false}, {60, 1, false}};
    for (const Case& c : cases) {
        breaking[4][7] = 6;
        boost_active = c.boost;
        boost_gauge = 500;
        combo = 1;
        time_limit = 3600;
        play_frame = 1000;
        clear_wait = c.w;
        clear_animation_step();
        EXPECT_EQ(breaking[4][7], c.emptied ? COLOR_EMPTY : 6) << "w " << c.w;
        EXPECT_EQ(play_frame, 1001) << "w " << c.w;
        EXPECT_EQ(boost_gauge, 500 - c.boost) << "w " << c.w;
        EXPECT_EQ(time_limit, 3600 + c.boost) << "w " << c.w;
        EXPECT_EQ(clear_wait, c.w) << "the frame lowers it, not the animation";
        breaking[4][7] = COLOR_EMPTY;
    }
}

TEST_F(ClearAnimation, AWholeClearTakes60FramesAnd61Steps)
{
    i_set_drawing(0);
    set_board({"------", "------", "------", "------", "------", "------",
               "------", "------", "------", "------", "------", "0000--"});
    boost_active = 1;
    boost_gauge = 1000;
    play_frame = 100;
    time_limit = 5000;
    live_game_frame();
    EXPECT_EQ(clear_wait, 59);
    EXPECT_EQ(play_frame, 102);  // the rule step and the first animation frame
    for (int f = 2; f <= 60; f++) {
        live_game_frame();
        bool emptied = breaking[0][11] == COLOR_EMPTY;
        EXPECT_EQ(emptied, f >= 51) << "frame " << f;  // the 51st frame runs with w = 10
    }
    EXPECT_EQ(clear_wait, 0);
    EXPECT_EQ(play_frame, 161);
    EXPECT_EQ(boost_gauge, 939);
    EXPECT_EQ(boost_active, 1);
}

TEST(TimeUp, ZLeavesOnlyAfterTheWaitWithAFreshPressAndNoChain)
{
    struct Case {
        int over;  // play_frame - time_limit
        int combo;
        int z_pressed;
        int ends;
    };
    const Case cases[] = {
        {0, 0, 1, 0},   {1, 0, 1, 0},   {120, 0, 1, 0}, {121, 0, 1, 1},
        {121, 0, 0, 0}, {500, 1, 1, 0}, {500, 0, 1, 1},
    };
    for (const Case& c : cases) {
        time_limit = 3600;
        play_frame = 3600 + c.over;
        combo = c.combo;
        EXPECT_EQ(time_up_confirmed(c.z_pressed), c.ends) << "over " << c.over << " combo " << c.combo << " z " << c.z_pressed;
    }
}

TEST(TimeUp, TheEndOfAGameLeadsToTheResultAndTheEndOfAPlaybackToTheReplays)
{
    i_set_drawing(0);
    struct Case {
        int playback;
        int z_counter;
        int scene_after;
    };
    const Case cases[] = {{0, 1, SCENE_RESULT}, {1, 1, SCENE_REPLAY_SELECT}, {0, 2, SCENE_PLAY}, {1, 2, SCENE_REPLAY}};
    for (const Case& c : cases) {
        start_live_game(3);
        if (c.playback == 1)
            open_playback();
        countdown = 0;
        time_limit = 100;
        play_frame = 300;
        scene = c.playback == 0 ? SCENE_PLAY : SCENE_REPLAY;
        unsigned char keys[KEY_COUNT] = {};
        keys[KEY_Z] = 1;
        if (c.z_counter == 2)
            update_key_hold(keys);
        if (c.playback == 0) {
            update_key_hold(keys);
            live_game_frame();
        } else {
            replay_scene_pass(keys);
        }
        EXPECT_EQ(scene, c.scene_after) << "playback " << c.playback << " z " << c.z_counter;
    }
}

TEST(TimeUp, AZHeldThroughTheWaitDoesNotLeaveButAFreshPressOnStep121Does)
{
    start_live_game(8);
    set_board(NINE_COLOR_STILL);
    play_frame = 3600;
    // Z held down from the moment time runs out: never a press after the wait.
    for (int f = 0; f < 200; f++) {
        hold_keys_for_frame({KEY_Z});
        live_game_frame();
    }
    EXPECT_EQ(scene, SCENE_PLAY);
    EXPECT_EQ(cursor_col, 3);  // and the keys were dead

    // Fresh presses on every other frame: the first one on a frame that leaves play_frame above
    // 3720 leaves, whether that frame makes it 3721 or 3722.
    for (int parity = 0; parity <= 1; parity++) {
        scene = SCENE_PLAY;
        play_frame = 3600;
        hold_keys_for_frame({});
        while (scene == SCENE_PLAY && play_frame < 3800) {
            bool press = (play_frame + 1) % 2 == parity;
            hold_keys_for_frame(press ? std::initializer_list<int>{KEY_Z} : std::initializer_list<int>{});
            live_game_frame();
        }
        EXPECT_EQ(scene, SCENE_RESULT);
        EXPECT_EQ(play_frame, parity == 1 ? 3721 : 3722);
    }
}
