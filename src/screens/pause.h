// The pause screen of a game or a playback.
#pragma once

// Screen of SCENE_PAUSE.
void pause_screen(void);
