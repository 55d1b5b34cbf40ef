// The pause screen of a game or a playback.
#pragma once

// Called by the frame loop once a pass while scene is SCENE_PAUSE.
void pause_screen(void);
