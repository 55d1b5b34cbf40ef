// The pause screen: the red notice, only a fresh Escape returns to the game it came from, Q quits,
// and an Escape pressed while the game cannot pause is kept.
#include "screens_support.h"

#include "puzzle/game.h"
#include "puzzle/playback.h"
#include "save/history.h"
#include "save/replay_file.h"
#include "save/score_file.h"
#include "screens/assets.h"
#include "screens/pause.h"
#include "screens/playback_screen.h"

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

class Pause : public ScreenTest {
protected:
    void SetUp() override
    {
        set_keys({});
        enter_pause(0);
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
        int playback, scene;
    } cases[] = {{0, SCENE_PLAY}, {1, SCENE_REPLAY}};
    for (const Case& c : cases) {
        enter_pause(c.playback);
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

// --- Quitting from the pause, and the Escape kept until the game can pause ---

namespace fs = std::filesystem;

class PauseQuit : public ScreenTest {
protected:
    void SetUp() override
    {
        null_release_all_keys();
        fs::remove_all("history");
        for (const char* name : {"replay1.dat", "replay2.dat", "replay3.dat"})
            fs::remove(name);
        check_replay_slots();
        hi_score = 0;
        for (int& slot_score : replay_scores)
            slot_score = 0;
        pause_asking = 0;
    }
    void TearDown() override { fs::remove_all("history"); }
    // Passes with no key until the scene is `wanted` (at most `limit`).
    static void idle_until_scene(int wanted, int limit)
    {
        null_release_all_keys();
        for (int i = 0; i < limit && scene != wanted; i++)
            run_passes(1);
    }
    // Escape pressed on the pass after the countdown: a full-board step, so the game pauses.
    static void start_and_pause_live_game(void)
    {
        scene = SCENE_PLAY;
        new_live_game(4321);
        run_passes(COUNTDOWN_FRAMES + 30);
        hold_keys({KEY_ESCAPE});
        for (int i = 0; i < 200 && scene == SCENE_PLAY; i++)
            run_passes(1);
        null_release_all_keys();
        run_passes(1);
    }
    static std::vector<std::string> history_names(void)
    {
        std::vector<std::string> names;
        if (fs::is_directory("history"))
            for (const auto& entry : fs::directory_iterator("history"))
                if (entry.path().extension() == ".dat")
                    names.push_back(entry.path().filename().string());
        return names;
    }
};

// Q asks; X (or Escape) says no and the pause stays; Q then Z gives the game up: to the title,
// into the history marked as quit, never to the best score or a slot. The pad's Back is Q.
TEST_F(PauseQuit, AQuitLiveGameIsKeptInTheHistoryMarkedAndNowhereElse)
{
    start_and_pause_live_game();
    ASSERT_EQ(scene, SCENE_PAUSE);
    score = 5000;  // a game that would beat the best
    for (int no : {int(KEY_X), int(KEY_ESCAPE)}) {
        tap_key(KEY_Q);
        EXPECT_EQ(pause_asking, 1);
        tap_key(no);
        EXPECT_EQ(pause_asking, 0);
        EXPECT_EQ(scene, SCENE_PAUSE) << "no means the pause goes on";
    }
    null_set_pad_button(PAD_BACK, 1);
    run_passes(1);
    null_set_pad_button(PAD_BACK, 0);
    run_passes(1);
    EXPECT_EQ(pause_asking, 1);
    tap_key(KEY_Z);
    EXPECT_EQ(scene, SCENE_TITLE);
    std::vector<std::string> names = history_names();
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(history_name_quit(names[0].c_str()), 1) << names[0];
    EXPECT_EQ(history_name_score(names[0].c_str()), 5000);
    EXPECT_EQ(hi_score, 0);
    for (int slot = 1; slot <= REPLAY_SLOTS; slot++) {
        EXPECT_EQ(replay_scores[slot - 1], 0);
        EXPECT_EQ(replay_slot_filled(slot), 0);
    }
}

// A playback is left the same way, back where it was opened from, and keeps nothing.
TEST_F(PauseQuit, APlaybackIsLeftBackWhereItCameFrom)
{
    for (int from : {int(SCENE_REPLAY_SELECT), int(SCENE_HISTORY), int(SCENE_TITLE)}) {
        SCOPED_TRACE(from);
        std::memset(input_log, 0, sizeof input_log);
        game_seed = 77;
        open_playback_from(from);
        run_passes(COUNTDOWN_FRAMES + 10);
        hold_keys({KEY_ESCAPE});
        for (int i = 0; i < 200 && scene == SCENE_REPLAY; i++)
            run_passes(1);
        ASSERT_EQ(scene, SCENE_PAUSE);
        null_release_all_keys();
        run_passes(1);
        tap_key(KEY_Q);
        tap_key(KEY_ENTER);
        EXPECT_EQ(scene, from);
    }
    EXPECT_TRUE(history_names().empty());
}

// A playback opened from the history ends back in the history's list.
TEST_F(PauseQuit, APlaybackFromTheHistoryEndsInTheHistory)
{
    std::memset(input_log, 0, sizeof input_log);
    game_seed = 78;
    open_playback_from(SCENE_HISTORY);
    hold_keys({KEY_Z});
    for (int i = 0; i < 5000 && scene == SCENE_REPLAY; i++) {
        run_passes(1);
        null_release_all_keys();
        run_passes(1);
        hold_keys({KEY_Z});
    }
    EXPECT_EQ(scene, SCENE_HISTORY);
}

// Escape pressed during the countdown, or while pieces clear or fall, is kept and pauses on the
// first frame the rules look at it; the game's record is untouched, so its replay re-enacts to
// the same end.
TEST_F(PauseQuit, AnEscapeThatCannotPauseYetIsKeptAndTheReplayIsUnchanged)
{
    scene = SCENE_PLAY;
    new_live_game(2468);
    run_passes(10);
    tap_key(KEY_ESCAPE);  // in the countdown
    null_release_all_keys();
    while (countdown > 0 && scene == SCENE_PLAY)
        run_passes(1);
    EXPECT_EQ(scene, SCENE_PLAY) << "the countdown never pauses";
    run_passes(1);
    EXPECT_EQ(scene, SCENE_PAUSE) << "paused on the first step after the countdown";
    tap_key(KEY_ESCAPE);
    ASSERT_EQ(scene, SCENE_PLAY);

    // A scripted player; Escape is pressed on every frame that runs a clear animation.
    int kept_pauses = 0;
    unsigned state = 99;
    for (int pass = 0; pass < 20000 && scene != SCENE_RESULT; pass++) {
        if (scene == SCENE_PAUSE) {
            kept_pauses++;
            tap_key(KEY_ESCAPE);
            continue;
        }
        state = state * 1103515245u + 12345u;
        int pick = static_cast<int>((state >> 16) % 12);
        static const int keys[] = {KEY_Z, KEY_Z, KEY_X, KEY_UP, KEY_DOWN, KEY_LEFT, KEY_RIGHT};
        if (clear_wait > 1) {
            hold_keys({KEY_ESCAPE});
            run_passes(1);
            EXPECT_EQ(scene, SCENE_PLAY) << "no pause while the clear runs";
            null_release_all_keys();
        } else if (pick < 7) {
            hold_keys({keys[pick]});
        } else {
            null_release_all_keys();
        }
        run_passes(1);
    }
    ASSERT_EQ(scene, SCENE_RESULT);
    EXPECT_GT(kept_pauses, 0) << "the game cleared something and the kept Escapes paused it";
    int live_score = score;
    start_playback(input_log, game_seed);
    ASSERT_GT(play_to_end(PLAYBACK_FRAME_CAP, nullptr, nullptr), 0);
    EXPECT_EQ(score, live_score);
}

}  // namespace
