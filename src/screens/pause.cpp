// The pause screen: "休憩中" over the play background until Escape is pressed again.
#include "screens/pause.h"

#include "platform/i_text.h"
#include "platform/i_video.h"
#include "puzzle/game.h"
#include "screens/assets.h"
#include "screens/scene.h"

enum { PAUSE_TEXT_X = 30, PAUSE_TEXT_Y = 200, PAUSE_TEXT_COLOR = 0xFF0000, PAUSE_TEXT_EDGE = 0x000000 };

void pause_screen(void)
{
    i_draw_image(0, 0, back_image, IMAGE_TRANSPARENT);
    i_draw_font_text(PAUSE_TEXT_X, PAUSE_TEXT_Y, PAUSE_TEXT_COLOR, font_banner, PAUSE_TEXT_EDGE, "休憩中");
    // The Escape that paused is held by now, so only a fresh press resumes.
    if (!key_pressed(KEY_ESCAPE))
        return;
    scene = replay_mode ? SCENE_REPLAY : SCENE_PLAY;
}
