// The pause screen: the red notice, and only a fresh Escape returns to the game it came from.
#include "screens_support.h"

#include "puzzle/game.h"
#include "screens/pause.h"
#include "screens/assets.h"

namespace {

class Pause : public ScreenTest {
protected:
    void SetUp() override
    {
        set_keys({});
        scene = SCENE_PAUSE;
        replay_mode = 0;
    }
    static void frame(void)
    {
        i_clear_screen();
        pause_screen();
    }
};

TEST_F(Pause, ShowsTheRedNoticeOverThePlayBackground)
{
    Saved keep(back_image);
    back_image = solid_image(SCREEN_WIDTH, SCREEN_HEIGHT, 0xFF202020u);
    frame();
    EXPECT_EQ(i_screen_pixel(600, 20), 0x202020);
    EXPECT_GT(count_color(30, 200, SCREEN_WIDTH, 300, 0xFF0000), 0);
}

TEST_F(Pause, FreshEscapeReturnsToTheSceneThePauseCameFrom)
{
    struct Case {
        int replay_mode, scene;
    } cases[] = {{0, SCENE_PLAY}, {1, SCENE_REPLAY}};
    for (const Case& c : cases) {
        scene = SCENE_PAUSE;
        replay_mode = c.replay_mode;
        set_keys({KEY_ESCAPE});
        frame();
        EXPECT_EQ(scene, c.scene);
    }
}

TEST_F(Pause, KeysOtherThanEscapeDoNotResume)
{
    set_keys({KEY_Z, KEY_X, KEY_UP, KEY_DOWN, KEY_LEFT, KEY_RIGHT});
    frame();
    EXPECT_EQ(scene, SCENE_PAUSE);
}

// Through the frame loop: Escape pauses a live game (on a step that looks at it), holding it
// keeps the pause, and a fresh press resumes with the game exactly where it stood.
TEST_F(Pause, PausedGameResumesWhereItStood)
{
    null_release_all_keys();
    new_live_game(i_clock_ms());
    scene = SCENE_PLAY;
    run_passes(COUNTDOWN_FRAMES + 1);
    for (int tries = 0; tries < 600 && scene == SCENE_PLAY; tries++) {
        hold_keys({KEY_ESCAPE});
        run_passes(1);
        if (scene == SCENE_PLAY) {
            null_release_all_keys();
            run_passes(1);
        }
    }
    ASSERT_EQ(scene, SCENE_PAUSE);
    int frame_then = play_frame, limit_then = time_limit, gauge_then = boost_gauge, score_then = score;
    run_passes(30);  // Escape still held from the press that paused
    EXPECT_EQ(scene, SCENE_PAUSE);
    null_release_all_keys();
    run_passes(1);
    hold_keys({KEY_ESCAPE});
    run_passes(1);
    EXPECT_EQ(scene, SCENE_PLAY);
    EXPECT_EQ(play_frame, frame_then);
    EXPECT_EQ(time_limit, limit_then);
    EXPECT_EQ(boost_gauge, gauge_then);
    EXPECT_EQ(score, score_then);
}

}  // namespace
