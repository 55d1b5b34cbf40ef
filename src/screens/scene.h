// What every screen reads and writes: the scene the next pass runs and the key hold counters.
#pragma once

#include "platform/keys.h"

enum {
    SCENE_TITLE = 0,
    SCENE_PLAY = 1,
    SCENE_RESULT = 2,
    SCENE_REPLAY = 3,
    SCENE_REPLAY_SELECT = 4,
    SCENE_HELP = 5,
    SCENE_PAUSE = 6,
    SCENE_HISTORY = 7,  // the history browser, reached from the replay selection
    SCENE_SETTINGS = 8,  // the settings, reached from the title menu
    SCENE_KEY_LIST = 9,  // every key of the game, reached from the settings
    SCENE_QUIT = 13,
};

extern int scene;          // the screen the next pass runs; written only by whatever leaves a screen
extern int key_hold[KEY_COUNT];  // frames each key has been down, counting this one; 0 when up

// A key is pressed this frame when its counter is exactly 1.
inline bool key_pressed(int code) { return key_hold[code] == 1; }
