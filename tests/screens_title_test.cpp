// The title: the intro's tumbling corners and random draws, the black frames, the menu.
#include "screens_support.h"

#include "puzzle/random.h"
#include "puzzle/game.h"
#include "save/score_file.h"
#include "screens/help.h"
#include "screens/title.h"

namespace {

const int YELLOW = 0xFFFF00;
const int MENU_FRAME = 1000;  // well past the intro and the black frames

// Runs the title frame `frame` on a cleared screen.
void title_frame_number(int frame)
{
    title_frame = frame - 1;
    i_clear_screen();
    title_screen();
}

class Title : public ScreenTest {
protected:
    void SetUp() override
    {
        set_keys({});
        scene = SCENE_TITLE;
        title_choice = 1;
    }
};

TEST_F(Title, TumblingCornersAtFrames1And135And300)
{
    struct Case {
        int frame;
        int x[4], y[4];
    } cases[] = {
        {1, {622, 364, 17, 275}, {67, 420, 412, 59}},
        {135, {18, 268, 621, 371}, {416, 63, 63, 416}},
        {300, {584, 165, 55, 474}, {218, 489, 261, -9}},  // -9.05 truncates toward zero
    };
    for (const Case& c : cases) {
        title_frame_number(c.frame);
        for (int k = 0; k < 4; k++) {
            EXPECT_EQ(title_quad_x[k], c.x[k]) << "frame " << c.frame << " corner " << k;
            EXPECT_EQ(title_quad_y[k], c.y[k]) << "frame " << c.frame << " corner " << k;
        }
    }
}

// The word that follows the title frame tells how many draws the frame made.
TEST_F(Title, TwoRandomDrawsPerIntroFrameUpToFrame79AndNoneAfter)
{
    struct Case {
        int frame, draws;
    } cases[] = {{1, 2}, {35, 2}, {79, 2}, {80, 0}, {300, 0}, {301, 0}, {MENU_FRAME, 0}};
    for (const Case& c : cases) {
        seed_random(2024);
        title_frame_number(c.frame);
        unsigned after = next_random_word();
        seed_random(2024);
        for (int i = 0; i < c.draws; i++)
            next_random_word();
        EXPECT_EQ(after, next_random_word()) << "frame " << c.frame;
    }
}

TEST_F(Title, ShakingPictureIsPlacedByTheDrawsDyFirst)
{
    // Frame 79 is nearly opaque; with dy drawn first and dx second the picture's centre is
    // (310 + dx, 230 + dy). A solid title picture with nothing else on the screen shows it.
    Saved keep_picture(title_image2), keep_quad(title_image1);
    title_image1 = -1;
    title_image2 = solid_image(41, 41, 0xFF0000FFu);
    seed_random(7);
    int dy = random_up_to(20), dx = random_up_to(20);
    seed_random(7);
    title_frame_number(79);
    int x = 310 + dx, y = 230 + dy;
    EXPECT_NE(i_screen_pixel(x - 19, y - 19), 0xFFFFFF);
    EXPECT_NE(i_screen_pixel(x + 19, y + 19), 0xFFFFFF);
    EXPECT_EQ(i_screen_pixel(x - 23, y), 0xFFFFFF);
    EXPECT_EQ(i_screen_pixel(x + 23, y), 0xFFFFFF);
    EXPECT_EQ(i_screen_pixel(x, y - 23), 0xFFFFFF);
    EXPECT_EQ(i_screen_pixel(x, y + 23), 0xFFFFFF);
}

TEST_F(Title, IntroFadesFromBlackAndToBlack)
{
    Saved keep_picture(title_image2), keep_quad(title_image1);
    title_image1 = -1;
    title_image2 = -1;
    title_frame_number(1);
    EXPECT_EQ(i_screen_pixel(5, 5), 0x090909) << "white under a veil of 246";
    title_frame_number(100);
    EXPECT_EQ(i_screen_pixel(5, 5), 0xFFFFFF);
    title_frame_number(300);
    EXPECT_EQ(i_screen_pixel(5, 5), 0x000000);
}

TEST_F(Title, Frames301To330DrawNothingAndReadNoKeys)
{
    for (int frame : {301, 330}) {
        set_keys({KEY_Z, KEY_DOWN});
        title_frame_number(frame);
        EXPECT_EQ(count_color(0, 0, SCREEN_WIDTH, SCREEN_HEIGHT, 0), SCREEN_WIDTH * SCREEN_HEIGHT) << frame;
        EXPECT_EQ(scene, SCENE_TITLE);
        EXPECT_EQ(title_choice, 1);
    }
}

// On the first start the intro plays whole; once seen, any confirm key skips it to the menu,
// and the key that skipped chooses nothing there.
TEST_F(Title, IntroCanBeSkippedOnceSeen)
{
    struct Case {
        int skippable, key, frame_after;
    } cases[] = {{0, KEY_Z, 150}, {1, KEY_Z, 330}, {1, KEY_ENTER, 330}, {1, KEY_SPACE, 330}, {1, KEY_X, 150}};
    Saved skippable(title_intro_skippable);
    for (const Case& c : cases) {
        title_intro_skippable = c.skippable;
        set_keys({c.key});
        title_frame_number(150);
        EXPECT_EQ(scene, SCENE_TITLE);
        EXPECT_EQ(title_frame, c.frame_after) << "skippable " << c.skippable << " key " << c.key;
        set_keys({c.key}, 2);
        title_screen();
        EXPECT_EQ(scene, SCENE_TITLE) << "the held key chose nothing";
    }
}

// Yellow pixels in the band of menu item k (1..4).
int item_yellow(int item) { return count_color(400, 240 + 50 * (item - 1), SCREEN_WIDTH, 240 + 50 * item, YELLOW); }

TEST_F(Title, SelectedItemIsTheOnlyYellowOne)
{
    for (int choice = 1; choice <= 4; choice++) {
        title_choice = choice;
        title_frame_number(MENU_FRAME);
        for (int item = 1; item <= 4; item++)
            EXPECT_EQ(item_yellow(item) > 0, item == choice) << "choice " << choice << " item " << item;
    }
}

TEST_F(Title, UpAndDownWrapAndCancelEachOther)
{
    struct Case {
        int choice;
        std::initializer_list<int> keys;
        int count, after;
    } cases[] = {
        {1, {KEY_UP}, 1, 4},          {4, {KEY_DOWN}, 1, 1},           {2, {KEY_UP}, 1, 1},
        {3, {KEY_DOWN}, 1, 4},        {2, {KEY_UP, KEY_DOWN}, 1, 2},   {1, {KEY_UP, KEY_DOWN}, 1, 1},
        {4, {KEY_UP, KEY_DOWN}, 1, 4}, {2, {KEY_UP}, 2, 2},            {7, {}, 1, 1},
    };
    for (const Case& c : cases) {
        title_choice = c.choice;
        set_keys(c.keys, c.count);
        title_frame_number(MENU_FRAME);
        EXPECT_EQ(title_choice, c.after) << "from " << c.choice;
    }
}

TEST_F(Title, ZConfirmsTheItem)
{
    struct Case {
        int choice, scene;
    } cases[] = {{1, SCENE_PLAY}, {2, SCENE_REPLAY_SELECT}, {3, SCENE_HELP}, {4, SCENE_QUIT}};
    for (const Case& c : cases) {
        scene = SCENE_TITLE;
        title_choice = c.choice;
        set_keys({KEY_Z});
        title_frame_number(MENU_FRAME);
        EXPECT_EQ(scene, c.scene) << "item " << c.choice;
    }
}

TEST_F(Title, GameStartDealsANewLiveGame)
{
    countdown = 0;
    set_keys({KEY_Z});
    title_frame_number(MENU_FRAME);
    EXPECT_EQ(scene, SCENE_PLAY);
    EXPECT_EQ(countdown, 180);
}

TEST_F(Title, HelpStartsAtTheFirstPageWithNothingRevealed)
{
    help_page = 3;
    help_tick = 200;
    title_choice = 3;
    set_keys({KEY_Z});
    title_frame_number(MENU_FRAME);
    EXPECT_EQ(help_page, 0);
    EXPECT_EQ(help_tick, 0);
}

TEST_F(Title, DownWithZConfirmsTheItemBelowWhileTheOldOneIsStillLit)
{
    title_choice = 2;
    set_keys({KEY_DOWN, KEY_Z});
    title_frame_number(MENU_FRAME);
    EXPECT_EQ(scene, SCENE_HELP);
    EXPECT_EQ(title_choice, 3);
    EXPECT_GT(item_yellow(2), 0);
    EXPECT_EQ(item_yellow(3), 0);
}

// The best score line, white on the backdrop: its pixels change with the score.
TEST_F(Title, MenuShowsTheBestScore)
{
    Saved keep_score(hi_score);
    hi_score = 0;
    title_frame_number(MENU_FRAME);
    std::vector<unsigned> zero = snapshot();
    hi_score = 98765;
    title_frame_number(MENU_FRAME);
    EXPECT_GT(count_differences(zero, snapshot(), 30, 430, SCREEN_WIDTH, 450), 0);
}

// Through the frame loop: the intro runs once, then every return to the title is the menu.
TEST_F(Title, IntroPlaysOncePerRun)
{
    title_frame = 0;
    scene = SCENE_TITLE;
    null_release_all_keys();
    run_passes(330);
    EXPECT_EQ(title_frame, 330);
    EXPECT_EQ(scene, SCENE_TITLE);
    title_choice = 2;
    tap_key(KEY_Z);
    EXPECT_EQ(scene, SCENE_REPLAY_SELECT);
    int frames = title_frame;
    scene = SCENE_TITLE;
    run_passes(1);
    EXPECT_EQ(title_frame, frames + 1);
    EXPECT_GT(item_yellow(2), 0) << "back in the menu with the same item lit";
}

}  // namespace
