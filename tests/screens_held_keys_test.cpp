// Every menu-like screen acts on a fresh press only: Z and Escape held down from an earlier frame do nothing.
#include "screens_support.h"

#include "puzzle/game.h"
#include "save/score_file.h"
#include "screens/pause.h"
#include "screens/title.h"

namespace {

class HeldKeys : public ScreenTest {};

TEST_F(HeldKeys, ZAndEscapeHeldLeaveEveryMenuWhereItIs)
{
    const int screens[] = {SCENE_TITLE, SCENE_RESULT, SCENE_REPLAY_SELECT, SCENE_PAUSE};
    for (int screen : screens) {
        for (int key : {KEY_Z, KEY_ESCAPE}) {
            title_frame = 1000;  // the title's menu, well past its intro
            paused_playback = 0;
            int best = hi_score;
            scene = screen;
            set_keys({key}, 2);
            i_clear_screen();
            run_scene();
            EXPECT_EQ(scene, screen) << "scene " << screen << ", key " << key;
            EXPECT_EQ(hi_score, best) << "scene " << screen << ", key " << key;
        }
    }
}

}  // namespace
